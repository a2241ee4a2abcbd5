// The race fixture with helpers for dialog tests: answering a dialog as the
// server reports a response, and what the player was shown since.
#pragma once

#include <string>
#include <vector>

#include "dialogs/dialog_router.h"
#include "race_fixture.h"

namespace kerbo::testing {

class DialogTest : public RaceTest {
public:
    void SetUp() override {
        RaceTest::SetUp();
        for (int id = 0; id < 10; ++id) SetLoggedIn(id, 1);
    }

    int Respond(int playerid, int dialogid, int response, int listitem,
                const std::string& text = "") {
        return dialogs::RouteDialogResponse(playerid, dialogid, response, listitem, text.c_str());
    }

    // Dialogs and chat lines, without time stamps, in the order sent.
    std::vector<std::string> Seen() const {
        std::vector<std::string> seen;
        for (const std::string& line : transcript) {
            const std::string call = line.substr(line.find(' ') + 1);
            if (call.rfind("ShowPlayerDialog ", 0) == 0 ||
                call.rfind("SendClientMessage", 0) == 0) {
                seen.push_back(call);
            }
        }
        return seen;
    }
    // The identifier of the last dialog shown, or 0.
    int LastDialog() const {
        const std::vector<std::string> shown = Calls("ShowPlayerDialog");
        if (shown.empty()) return 0;
        const std::string& call = shown.back();
        const std::size_t id = call.find(' ', call.find(' ') + 1) + 1;
        return std::stoi(call.substr(id));
    }

    void SetGameMaster(int id, int value) { SetWorldPVar(id, "Kerbo_PlayerGameMaster", value); }
    void SetLoggedIn(int id, int value) { SetWorldPVar(id, "Kerbo_PlayerLogged", value); }

    // The only two places that reach into the fake world.
    static void SetWorldPVar(int id, const std::string& name, int value) {
        hostsim::PlayerSlot(id).pvars[name] = value;
    }
    static void SetWorldName(int id, const std::string& name) {
        hostsim::PlayerSlot(id).name = name;
    }
};

}  // namespace kerbo::testing
