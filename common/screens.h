#pragma once

#include <functional>
#include <map>

namespace dorvane {

struct AppContext;

// The screens the main menu and other screens open, by the system's names. A screen opens
// another by its id through AppContext::openScreen, never by including it, so the subsystems
// stay apart and a screen of another subsystem opens the moment that subsystem registers it.
enum class ScreenId {
    sorry,
    schno,
    kind,
    deptno,
    studata,
    claord,
    claord1,
    judge,
    lic,
    sit,
    sit1,
    reglab,
    sitlab,
    anslab,
    passstat1,
    passat012,
    passat012s,
    passstat2,
    stat_a,
    stat_b,
    passstat3,
    paid,
    reg_sch,
    liclst,
    liclst1,
    licprn,
    pass,
    upload,
    scopost,
    sco2in1,
    sco,
    rsco,
    pack,
    package,
    pubvar,
    command,
    autonum,
    restore,
};

// Opens one screen: a modal one runs until it closes, a modeless one is shown and returns.
using ScreenFactory = std::function<void(AppContext &)>;

// The screens of this build. Each subsystem registers its own (registerRegistrationScreens in
// registration/screens.cpp, registerUtilityScreens in utilities/screens.cpp, ...).
class ScreenRegistry
{
public:
    void add(ScreenId id, ScreenFactory factory);
    bool has(ScreenId id) const;
    bool open(ScreenId id, AppContext &ctx) const; // false when the build has no such screen

private:
    std::map<ScreenId, ScreenFactory> m_factories;
};

} // namespace dorvane
