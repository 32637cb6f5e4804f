#pragma once

#include "common/screens.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace dorvane {

class Database;
class Desktop;
class Settings;

// What every screen is handed when it is created: no singletons.
struct AppContext
{
    Database &db;
    Desktop &desktop;
    Settings &settings;
    QString appDir;            // the application folder
    QWidget *parent = nullptr; // the main window's area, parent of modal dialogs
    // Shows a modeless screen inside the main window, which owns it and closes it at exit.
    std::function<void(QWidget *)> showModeless;
    // Closes every screen but the menu, each writing the field being edited first.
    std::function<void()> closeScreens = {};
    // Opens a screen, or brings it to the front when it is open already; false when this build
    // has none of that id.
    std::function<bool(ScreenId)> openScreen = {};
    // The screens this build has (set by the shell).
    const ScreenRegistry *screens = nullptr;

    bool hasScreen(ScreenId id) const { return openScreen && screens && screens->has(id); }

    QString path(const QString &relative) const; // appDir joined with a relative name
    // Every screen closes and every table is let go of, as the menu's exit does, so that a
    // job may work on the table files themselves. Returns the tables somebody still holds.
    QStringList closeScreensAndTables();
};

} // namespace dorvane
