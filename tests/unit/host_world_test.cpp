// kerbo-host's world and server natives, as the unit tests share them.
#include <gtest/gtest.h>

#include "fake_server.h"
#include "host/amx_calls.h"
#include "host/natives.h"
#include "world.h"

namespace kerbo::testing {
namespace {

using abi::cell;

TEST(HostWorldTest, AfterAnAllotmentOverflowedTheHeapTheScriptsNativesDoNothing) {
    FakeServer server;
    abi::Amx* amx = server.amx();
    const int room = (amx->stk - amx->hea) / 4;
    cell address = 0;
    cell* phys = nullptr;
    // As the reference machine does, the allotment "succeeds".
    ASSERT_EQ(host::amx_Allot(amx, room + 10, &address, &phys), abi::kAmxErrNone);
    phys[room + 9] = 0;  // the spare area holds what was asked for
    EXPECT_EQ(natives::Kick(1), 0);
    EXPECT_EQ(natives::SendClientMessage(1, "x"), 0);
    ASSERT_NE(server.script().heapOverflow(), nullptr);
    EXPECT_EQ(server.script().heapOverflow()->native, "Kick");
    EXPECT_EQ(server.script().heapOverflow()->cells, room + 10);
    EXPECT_EQ(server.script().heapOverflow()->freeCells, room);
    EXPECT_TRUE(server.worldLines.empty());
    server.script().clearHeapOverflow();
    EXPECT_EQ(natives::Kick(1), 1);
    EXPECT_EQ(server.worldLines, std::vector<std::string>{"kick 1"});
}

TEST(HostWorldTest, VehiclesTakeTheirIdsAndTheWorldStartsAfreshEachTime) {
    FakeServer server;
    ASSERT_TRUE(hostsim::PlaceVehicle(12, 411, 875.5f));
    EXPECT_FALSE(hostsim::PlaceVehicle(12, 400, 1.0f));  // taken
    ASSERT_TRUE(hostsim::EnterVehicle(1, 12));
    EXPECT_FALSE(hostsim::EnterVehicle(2, 12));  // has a driver
    // New vehicles take the lowest free ids, below and past the placed one.
    EXPECT_EQ(hostsim::EnterNewVehicle(2, 400, 1000.0f), 1);
    EXPECT_EQ(natives::GetPlayerVehicleID(1), 12);
    EXPECT_EQ(natives::GetVehicleModel(12), 411);
    float health = 0;
    EXPECT_EQ(natives::GetVehicleHealth(12, health), 1);
    EXPECT_EQ(health, 875.5f);

    hostsim::ResetWorld();
    EXPECT_EQ(hostsim::ExistingVehicle(12), nullptr);
    EXPECT_EQ(hostsim::ConnectedPlayer(1), nullptr);
    EXPECT_TRUE(hostsim::PlaceVehicle(12, 411, 875.5f));
}

}  // namespace
}  // namespace kerbo::testing
