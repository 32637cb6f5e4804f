#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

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
    // Opens the screen of a line of the main menu; false when this build has none for it.
    std::function<bool(int menuIndex)> openScreen = {};

    QString path(const QString &relative) const; // appDir joined with a relative name
    // Every screen closes and every table is let go of, as the menu's exit does, so that a
    // job may work on the table files themselves. Returns the tables somebody still holds.
    QStringList closeScreensAndTables();
};

// Opens one screen (a modal one runs until it closes, a modeless one is shown and returns).
using ScreenFactory = std::function<void(AppContext &)>;

// The main menu's table from menu index to screen; each subsystem fills its own entries.
class ScreenTable
{
public:
    void add(int menuIndex, ScreenFactory factory);
    bool has(int menuIndex) const;
    bool open(int menuIndex, AppContext &ctx) const; // false when nothing is wired

private:
    std::map<int, ScreenFactory> m_factories;
};

// Each subsystem's registration function (registration/screens.cpp, ...).
void registerRegistrationScreens(ScreenTable &table);
void registerUtilityScreens(ScreenTable &table);
void registerScoreScreens(ScreenTable &table);

} // namespace dorvane
