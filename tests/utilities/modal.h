#pragma once

// Driving the modal screens that the menu or a button runs with exec().

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dorvane::testing {

// Runs `inside` on the modal screen of type T as soon as one is up (the menu line or button
// that opens it is pressed after this call), then closes the screen if it is still open.
// Returns a flag that is set once it ran.
template <typename T> std::shared_ptr<bool> whenUp(std::function<void(T *)> inside)
{
    auto ran = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inside, ran] {
        auto *screen = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!screen)
            return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        QPointer<T> keep(screen);
        inside(screen);
        // A check that failed inside returned early: the screen must not wait for a user.
        if (keep && keep->isVisible())
            keep->close();
    });
    timer->start();
    return ran;
}

} // namespace dorvane::testing
