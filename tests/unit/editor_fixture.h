// A fixture for the editor's tests: the race fixture's world, with dialog
// answers to the editor and the steps that open a track in build mode.
#pragma once

#include <string>
#include <vector>

#include "data/track.h"
#include "editor/build_mode.h"
#include "host/dialog_ids.h"
#include "race_fixture.h"

namespace kerbo::testing {

class EditorTest : public RaceTest {
public:
    void Respond(int player, int dialog, int response, int listitem, const char* text = "") {
        editor::OnEditorDialogResponse(player, dialog, response, listitem, text);
    }
    // Build mode on a catalogued track, its track menu open.
    void EditTrack(int player, const std::string& name) {
        editor::EnterBuildMode(player);
        Respond(player, host::BuildStart, 1, 1);
        Respond(player, host::TrackNameInput, 1, 0, name.c_str());
        ASSERT_TRUE(Slot(player).workingTrack) << name;
    }
    void CreateTrack(int player, const std::string& name) {
        editor::EnterBuildMode(player);
        Respond(player, host::BuildStart, 1, 0);
        Respond(player, host::TrackNameInput, 1, 0, name.c_str());
        ASSERT_TRUE(Slot(player).workingTrack) << name;
    }
    std::vector<std::string> Messages() const { return Calls("SendClientMessage"); }
    std::string LastDialog() const {
        const auto dialogs = Calls("ShowPlayerDialog");
        return dialogs.empty() ? "" : dialogs.back();
    }
    static std::vector<data::TrackObject> Objects(std::vector<int> models) {
        std::vector<data::TrackObject> objects;
        for (int m : models) {
            data::TrackObject o;
            o.modelId = m;
            o.drawDistance = 100;
            objects.push_back(o);
        }
        return objects;
    }
    std::vector<int> PreviewModels() const {
        std::vector<int> models;
        for (const std::string& call : Calls("CreatePlayerObject 1 ")) {
            models.push_back(std::stoi(call.substr(std::string("CreatePlayerObject 1 ").size())));
        }
        return models;
    }
};

}  // namespace kerbo::testing
