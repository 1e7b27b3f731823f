#pragma once
// The device-list screen's writers of the receiver records: the connect-by-IP record when a
// connection started by a typed address is confirmed, the history record at every session end.
// Both record the chosen receiver (KavoraGlobal::getChoseDevice) with the current time and run
// on the database queue; without a chosen receiver nothing is written.
namespace kavora::ReceiverHistory {

// The five-record rule runs as one transaction on the database queue, so two connections in
// quick succession can never leave six records.
void updateOrInsertDatabase_connectByIp();
void updateOrInsertDatabase();

}  // namespace kavora::ReceiverHistory
