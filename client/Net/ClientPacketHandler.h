#pragma once

class LogsManager;
class Packet;
class ReportOrder;

// What the client's receive thread does with a valid packet from the server
// that is not about this client itself. Runs on the receive thread.
void HandleClientPacket(const Packet& packet, LogsManager* logs);

// Writes the local player's record into its position report. Main thread.
void FillPlayerReport(Packet& packet);

// A copy of this client's own report came back: its counter tells the link's
// round trip. Runs on the receive thread.
void HandleOwnReport(const Packet& packet);
// Nothing arrived for a moment: the lines waiting for the log are written.
// Runs on the receive thread.
void HandleClientIdle(LogsManager* logs);

// Leaves everything this client knew of its match: the other players and
// their avatars, the scores, the report order, the token, the arena, the
// link's figures; the player goes back to the spawn point. Main thread, once
// the receive thread has stopped and before a new one starts.
void ForgetMatch();
// The part of it that is about the other players: their avatars, names,
// scores and report order. Main thread, while no receive thread runs.
void ForgetPlayers();

// The numbers HandleClientPacket has taken for each other player. Belongs to
// the receive thread while it runs; whoever drives the handling without one
// (tests) restarts it between sessions.
ReportOrder& ClientReportOrder();

// Whether the last Welcome carried a spectator's section: the server took
// this client as a spectator. Any thread; read after the component counted
// the Welcome.
bool WelcomedAsSpectator();

// Called when this client greets after losing the server: the next Welcome
// opens a new session, whose numbers start over even when the server hands
// out the same entity id as before (a server started again does).
void ExpectNewSession();
