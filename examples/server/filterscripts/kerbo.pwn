// kerbo's interface script: the filter script that ties the kerbo plugin to
// the server. Copy it to the server's filterscripts/ directory, compile it
// with the server's script compiler (it includes no file: every native it
// uses is declared below) and load it as a filter script ("filterscripts
// kerbo" in server.cfg).
//
// It forwards each of the server's 41 callbacks that kerbo reads to kerbo's
// native of the same name with n_ in front, and uses each of the 42 server
// natives kerbo calls (kerbo can call only the natives in this script's
// table). See docs/interface-script.md.
//
// It sets none of the game mode's variables. The game mode's login code adds
// these three lines, once the player has logged in:
//
//     SetPVarInt(playerid, "Kerbo_PlayerLogged", 1);
//     SetPVarInt(playerid, "Kerbo_PlayerGameMaster", 1);  // game masters only
//     SetPVarInt(playerid, "Kerbo_PlayerPrivilege", 1);   // game masters trusted with scores

// Every text kerbo sends is copied onto this script's heap for the call; the
// longest dialog needs several thousand cells.
#pragma dynamic 16384

// The server natives kerbo calls through this script.
native SendClientMessage(playerid, color, const message[]);
native SendClientMessageToAll(color, const message[]);
native GameTextForPlayer(playerid, const string[], time, style);
native Kick(playerid);
native TextDrawCreate(Float:x, Float:y, const text[]);
native TextDrawDestroy(text);
native TextDrawLetterSize(text, Float:x, Float:y);
native TextDrawAlignment(text, alignment);
native TextDrawColor(text, color);
native TextDrawSetShadow(text, size);
native TextDrawSetOutline(text, size);
native TextDrawBackgroundColor(text, color);
native TextDrawFont(text, font);
native TextDrawSetProportional(text, set);
native TextDrawShowForPlayer(playerid, text);
native TextDrawHideForPlayer(playerid, text);
native TextDrawHideForAll(text);
native TextDrawSetString(text, const string[]);
native ShowPlayerDialog(playerid, dialogid, style, const caption[], const info[], const button1[], const button2[]);
native SetPlayerPos(playerid, Float:x, Float:y, Float:z);
native GetPlayerPos(playerid, &Float:x, &Float:y, &Float:z);
native SetPlayerInterior(playerid, interiorid);
native GetPlayerInterior(playerid);
native GetPlayerName(playerid, name[], len);
native GetPlayerVehicleID(playerid);
native PlayerPlaySound(playerid, soundid, Float:x, Float:y, Float:z);
native SetPlayerRaceCheckpoint(playerid, type, Float:x, Float:y, Float:z, Float:nextx, Float:nexty, Float:nextz, Float:size);
native DisablePlayerRaceCheckpoint(playerid);
native IsPlayerInRaceCheckpoint(playerid);
native IsPlayerConnected(playerid);
native IsPlayerInAnyVehicle(playerid);
native SetVehiclePos(vehicleid, Float:x, Float:y, Float:z);
native LinkVehicleToInterior(vehicleid, interiorid);
native GetVehicleHealth(vehicleid, &Float:health);
native GetVehicleModel(vehicleid);
native CreatePlayerObject(playerid, modelid, Float:x, Float:y, Float:z, Float:rx, Float:ry, Float:rz, Float:drawdistance);
native SetPlayerObjectPos(playerid, objectid, Float:x, Float:y, Float:z);
native SetPlayerObjectRot(playerid, objectid, Float:rx, Float:ry, Float:rz);
native DestroyPlayerObject(playerid, objectid);
native GetPVarInt(playerid, const varname[]);
native SetPVarInt(playerid, const varname[], value);
native EditPlayerObject(playerid, objectid);

// kerbo's natives, one for each forwarded callback, with its arguments.
native n_OnFilterScriptInit();
native n_OnFilterScriptExit();
native n_OnGameModeInit();
native n_OnGameModeExit();
native n_OnPlayerConnect(playerid);
native n_OnPlayerDisconnect(playerid, reason);
native n_OnPlayerRequestClass(playerid, classid);
native n_OnPlayerRequestSpawn(playerid);
native n_OnPlayerSpawn(playerid);
native n_OnPlayerDeath(playerid, killerid, reason);
native n_OnVehicleSpawn(vehicleid);
native n_OnVehicleDeath(vehicleid, killerid);
native n_OnPlayerText(playerid, const text[]);
native n_OnPlayerCommandText(playerid, const cmdtext[]);
native n_OnPlayerEnterVehicle(playerid, vehicleid, ispassenger);
native n_OnPlayerExitVehicle(playerid, vehicleid);
native n_OnPlayerStateChange(playerid, newstate, oldstate);
native n_OnPlayerEnterCheckpoint(playerid);
native n_OnPlayerLeaveCheckpoint(playerid);
native n_OnPlayerEnterRaceCheckpoint(playerid);
native n_OnPlayerLeaveRaceCheckpoint(playerid);
native n_OnRconCommand(const cmd[]);
native n_OnObjectMoved(objectid);
native n_OnPlayerObjectMoved(playerid, objectid);
native n_OnPlayerPickUpPickup(playerid, pickupid);
native n_OnVehicleMod(playerid, vehicleid, componentid);
native n_OnVehiclePaintjob(playerid, vehicleid, paintjobid);
native n_OnVehicleRespray(playerid, vehicleid, color1, color2);
native n_OnPlayerSelectedMenuRow(playerid, row);
native n_OnPlayerExitedMenu(playerid);
native n_OnPlayerInteriorChange(playerid, newinteriorid, oldinteriorid);
native n_OnPlayerKeyStateChange(playerid, newkeys, oldkeys);
native n_OnRconLoginAttempt(const ip[], const password[], success);
native n_OnPlayerUpdate(playerid);
native n_OnPlayerStreamIn(playerid, forplayerid);
native n_OnPlayerStreamOut(playerid, forplayerid);
native n_OnVehicleStreamIn(vehicleid, forplayerid);
native n_OnVehicleStreamOut(vehicleid, forplayerid);
native n_OnDialogResponse(playerid, dialogid, response, listitem, const inputtext[]);
native n_OnPlayerClickPlayer(playerid, clickedplayerid, source);
native n_OnPlayerEditObject(playerid, playerobject, objectid, response, Float:fX, Float:fY, Float:fZ, Float:fRotX, Float:fRotY, Float:fRotZ);

// Never set: the calls below are compiled (the server puts a native into a
// script's table only when the script uses it) but never run.
new bool:kerboNever;

// The marker by which kerbo finds this script; kerbo never calls it.
forward Kerbo_Interface_Function();
public Kerbo_Interface_Function()
{
    if (kerboNever)
    {
        // Floats are passed as these variables: a literal such as 0.0 would
        // need the float include's #pragma rational.
        new Float:x, Float:y, Float:z, name[24];
        SendClientMessage(0, 0, "");
        SendClientMessageToAll(0, "");
        GameTextForPlayer(0, "", 0, 0);
        Kick(0);
        TextDrawCreate(x, y, "");
        TextDrawDestroy(0);
        TextDrawLetterSize(0, x, y);
        TextDrawAlignment(0, 0);
        TextDrawColor(0, 0);
        TextDrawSetShadow(0, 0);
        TextDrawSetOutline(0, 0);
        TextDrawBackgroundColor(0, 0);
        TextDrawFont(0, 0);
        TextDrawSetProportional(0, 0);
        TextDrawShowForPlayer(0, 0);
        TextDrawHideForPlayer(0, 0);
        TextDrawHideForAll(0);
        TextDrawSetString(0, "");
        ShowPlayerDialog(0, 0, 0, "", "", "", "");
        SetPlayerPos(0, x, y, z);
        GetPlayerPos(0, x, y, z);
        SetPlayerInterior(0, 0);
        GetPlayerInterior(0);
        GetPlayerName(0, name, sizeof name);
        GetPlayerVehicleID(0);
        PlayerPlaySound(0, 0, x, y, z);
        SetPlayerRaceCheckpoint(0, 0, x, y, z, x, y, z, x);
        DisablePlayerRaceCheckpoint(0);
        IsPlayerInRaceCheckpoint(0);
        IsPlayerConnected(0);
        IsPlayerInAnyVehicle(0);
        SetVehiclePos(0, x, y, z);
        LinkVehicleToInterior(0, 0);
        GetVehicleHealth(0, x);
        GetVehicleModel(0);
        CreatePlayerObject(0, 0, x, y, z, x, y, z, x);
        SetPlayerObjectPos(0, 0, x, y, z);
        SetPlayerObjectRot(0, 0, x, y, z);
        DestroyPlayerObject(0, 0);
        GetPVarInt(0, "");
        SetPVarInt(0, "", 0);
        EditPlayerObject(0, 0);
    }
    return 1;
}

// The server's callbacks, each forwarded with its own arguments. Where kerbo's
// answer is not returned, the callback returns 1, which lets the other scripts
// and the game mode see it too.

forward OnFilterScriptInit();
public OnFilterScriptInit()
{
    n_OnFilterScriptInit();
    return 1;
}

forward OnFilterScriptExit();
public OnFilterScriptExit()
{
    n_OnFilterScriptExit();
    return 1;
}

forward OnGameModeInit();
public OnGameModeInit()
{
    n_OnGameModeInit();
    return 1;
}

forward OnGameModeExit();
public OnGameModeExit()
{
    n_OnGameModeExit();
    return 1;
}

forward OnPlayerConnect(playerid);
public OnPlayerConnect(playerid)
{
    n_OnPlayerConnect(playerid);
    return 1;
}

forward OnPlayerDisconnect(playerid, reason);
public OnPlayerDisconnect(playerid, reason)
{
    n_OnPlayerDisconnect(playerid, reason);
    return 1;
}

forward OnPlayerRequestClass(playerid, classid);
public OnPlayerRequestClass(playerid, classid)
{
    n_OnPlayerRequestClass(playerid, classid);
    return 1;
}

forward OnPlayerRequestSpawn(playerid);
public OnPlayerRequestSpawn(playerid)
{
    n_OnPlayerRequestSpawn(playerid);
    return 1;
}

forward OnPlayerSpawn(playerid);
public OnPlayerSpawn(playerid)
{
    n_OnPlayerSpawn(playerid);
    return 1;
}

forward OnPlayerDeath(playerid, killerid, reason);
public OnPlayerDeath(playerid, killerid, reason)
{
    n_OnPlayerDeath(playerid, killerid, reason);
    return 1;
}

forward OnVehicleSpawn(vehicleid);
public OnVehicleSpawn(vehicleid)
{
    n_OnVehicleSpawn(vehicleid);
    return 1;
}

forward OnVehicleDeath(vehicleid, killerid);
public OnVehicleDeath(vehicleid, killerid)
{
    n_OnVehicleDeath(vehicleid, killerid);
    return 1;
}

forward OnPlayerText(playerid, const text[]);
public OnPlayerText(playerid, const text[])
{
    n_OnPlayerText(playerid, text);
    return 1;
}

// Returns kerbo's answer: 1 when kerbo handled the command ("/r ..."), 0 leaves it to the other scripts.
forward OnPlayerCommandText(playerid, const cmdtext[]);
public OnPlayerCommandText(playerid, const cmdtext[])
{
    return n_OnPlayerCommandText(playerid, cmdtext);
}

forward OnPlayerEnterVehicle(playerid, vehicleid, ispassenger);
public OnPlayerEnterVehicle(playerid, vehicleid, ispassenger)
{
    n_OnPlayerEnterVehicle(playerid, vehicleid, ispassenger);
    return 1;
}

forward OnPlayerExitVehicle(playerid, vehicleid);
public OnPlayerExitVehicle(playerid, vehicleid)
{
    n_OnPlayerExitVehicle(playerid, vehicleid);
    return 1;
}

forward OnPlayerStateChange(playerid, newstate, oldstate);
public OnPlayerStateChange(playerid, newstate, oldstate)
{
    n_OnPlayerStateChange(playerid, newstate, oldstate);
    return 1;
}

forward OnPlayerEnterCheckpoint(playerid);
public OnPlayerEnterCheckpoint(playerid)
{
    n_OnPlayerEnterCheckpoint(playerid);
    return 1;
}

forward OnPlayerLeaveCheckpoint(playerid);
public OnPlayerLeaveCheckpoint(playerid)
{
    n_OnPlayerLeaveCheckpoint(playerid);
    return 1;
}

forward OnPlayerEnterRaceCheckpoint(playerid);
public OnPlayerEnterRaceCheckpoint(playerid)
{
    n_OnPlayerEnterRaceCheckpoint(playerid);
    return 1;
}

forward OnPlayerLeaveRaceCheckpoint(playerid);
public OnPlayerLeaveRaceCheckpoint(playerid)
{
    n_OnPlayerLeaveRaceCheckpoint(playerid);
    return 1;
}

// Returns kerbo's answer: 1 when it was a kerbo command, 0 leaves it to the other scripts.
forward OnRconCommand(const cmd[]);
public OnRconCommand(const cmd[])
{
    return n_OnRconCommand(cmd);
}

forward OnObjectMoved(objectid);
public OnObjectMoved(objectid)
{
    n_OnObjectMoved(objectid);
    return 1;
}

forward OnPlayerObjectMoved(playerid, objectid);
public OnPlayerObjectMoved(playerid, objectid)
{
    n_OnPlayerObjectMoved(playerid, objectid);
    return 1;
}

forward OnPlayerPickUpPickup(playerid, pickupid);
public OnPlayerPickUpPickup(playerid, pickupid)
{
    n_OnPlayerPickUpPickup(playerid, pickupid);
    return 1;
}

forward OnVehicleMod(playerid, vehicleid, componentid);
public OnVehicleMod(playerid, vehicleid, componentid)
{
    n_OnVehicleMod(playerid, vehicleid, componentid);
    return 1;
}

forward OnVehiclePaintjob(playerid, vehicleid, paintjobid);
public OnVehiclePaintjob(playerid, vehicleid, paintjobid)
{
    n_OnVehiclePaintjob(playerid, vehicleid, paintjobid);
    return 1;
}

forward OnVehicleRespray(playerid, vehicleid, color1, color2);
public OnVehicleRespray(playerid, vehicleid, color1, color2)
{
    n_OnVehicleRespray(playerid, vehicleid, color1, color2);
    return 1;
}

forward OnPlayerSelectedMenuRow(playerid, row);
public OnPlayerSelectedMenuRow(playerid, row)
{
    n_OnPlayerSelectedMenuRow(playerid, row);
    return 1;
}

forward OnPlayerExitedMenu(playerid);
public OnPlayerExitedMenu(playerid)
{
    n_OnPlayerExitedMenu(playerid);
    return 1;
}

forward OnPlayerInteriorChange(playerid, newinteriorid, oldinteriorid);
public OnPlayerInteriorChange(playerid, newinteriorid, oldinteriorid)
{
    n_OnPlayerInteriorChange(playerid, newinteriorid, oldinteriorid);
    return 1;
}

forward OnPlayerKeyStateChange(playerid, newkeys, oldkeys);
public OnPlayerKeyStateChange(playerid, newkeys, oldkeys)
{
    n_OnPlayerKeyStateChange(playerid, newkeys, oldkeys);
    return 1;
}

forward OnRconLoginAttempt(const ip[], const password[], success);
public OnRconLoginAttempt(const ip[], const password[], success)
{
    n_OnRconLoginAttempt(ip, password, success);
    return 1;
}

forward OnPlayerUpdate(playerid);
public OnPlayerUpdate(playerid)
{
    n_OnPlayerUpdate(playerid);
    return 1;
}

forward OnPlayerStreamIn(playerid, forplayerid);
public OnPlayerStreamIn(playerid, forplayerid)
{
    n_OnPlayerStreamIn(playerid, forplayerid);
    return 1;
}

forward OnPlayerStreamOut(playerid, forplayerid);
public OnPlayerStreamOut(playerid, forplayerid)
{
    n_OnPlayerStreamOut(playerid, forplayerid);
    return 1;
}

forward OnVehicleStreamIn(vehicleid, forplayerid);
public OnVehicleStreamIn(vehicleid, forplayerid)
{
    n_OnVehicleStreamIn(vehicleid, forplayerid);
    return 1;
}

forward OnVehicleStreamOut(vehicleid, forplayerid);
public OnVehicleStreamOut(vehicleid, forplayerid)
{
    n_OnVehicleStreamOut(vehicleid, forplayerid);
    return 1;
}

// Returns kerbo's answer: 1 when the dialog was kerbo's, 0 leaves it to the other scripts.
forward OnDialogResponse(playerid, dialogid, response, listitem, const inputtext[]);
public OnDialogResponse(playerid, dialogid, response, listitem, const inputtext[])
{
    return n_OnDialogResponse(playerid, dialogid, response, listitem, inputtext);
}

forward OnPlayerClickPlayer(playerid, clickedplayerid, source);
public OnPlayerClickPlayer(playerid, clickedplayerid, source)
{
    n_OnPlayerClickPlayer(playerid, clickedplayerid, source);
    return 1;
}

forward OnPlayerEditObject(playerid, playerobject, objectid, response, Float:fX, Float:fY, Float:fZ, Float:fRotX, Float:fRotY, Float:fRotZ);
public OnPlayerEditObject(playerid, playerobject, objectid, response, Float:fX, Float:fY, Float:fZ, Float:fRotX, Float:fRotY, Float:fRotZ)
{
    n_OnPlayerEditObject(playerid, playerobject, objectid, response, fX, fY, fZ, fRotX, fRotY, fRotZ);
    return 1;
}
