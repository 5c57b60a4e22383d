#pragma once
// What the JACK devices (MidiOutJack.cpp) do about faults of libjack itself:
// each answer here names the fault it answers and how the fault was shown.
// Two more answers are kept in the structure of the client (JackClient.h),
// and told here:
//  - libjack frees every client still open in the process at the next
//    jack_client_open once their server has gone, and a client we still held
//    was then closed a second time (SIGSEGV in jack_client_close, read in core
//    dumps of the restart test). Every request to a server runs on one thread
//    (JackServerThread.h), and a client is opened only when every other one of
//    the process has been closed (JackClient::CloseAll).
//  - libjack walks a client's ports on its notification thread with no lock
//    against an unregistration on another thread, and crashed there (core
//    dumps of the device tests). A port is never unregistered while its
//    client is active: a closed device's port is kept for the next one.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform::jack {

// Where jack2 keeps its sockets, wake-up objects and shared store.
inline constexpr const char* kSharedMemory = "/dev/shm";

// libjack names a client's socket file after the client alone, for every
// server on the machine, so two clients of one name opening at about the same
// time took each other's socket (two test programs run side by side). Each
// name carries this process's number and, after the first, a count.
std::string UniqueClientName(const std::string& base);

// jack2 keeps in /dev/shm each server's socket and one store of metadata that
// every server and client of the user shares. A server that ends removes
// both; the next client opened anywhere makes the store again, and libjack
// making it in two processes at once, or while a server starts and makes it
// too, ended one of them with a bus error (signal 7 in the store's library,
// __memp_open, read in a core; a probe of 8 programs over 100 server restarts
// lost 2 that way). So no client is opened while jack2's files show that the
// server is not there (a server makes the store before its socket), and this
// program's processes open their clients one at a time (OpeningTurn).
//
// Whether jack2's files say that `server` is not running: its shared memory
// registry is there and the server's socket is not. Other JACK libraries keep
// no such files, and then nothing is known.
bool ServerPlainlyAbsent(const std::string& server);

// This program's turn to open a client, among all its processes of the user:
// an exclusive lock on a file, waited for a bounded time (a process that
// holds it while a server does not answer must not hold the others for good;
// past the bound the opening goes ahead without its turn).
class OpeningTurn {
 public:
  OpeningTurn();
  ~OpeningTurn();
  OpeningTurn(const OpeningTurn&) = delete;
  OpeningTurn& operator=(const OpeningTurn&) = delete;

 private:
  int fd_ = -1;
};

// libjack keeps, per process, one table of the wake-up objects of every
// client of the server (files of /dev/shm mapped into the process), filled
// and emptied as the server tells of clients joining and leaving. A notice of
// a client leaving that reaches a client of ours while its opening is still
// under way is dropped, and the leaver's object stays in the table: the next
// client the server gives that place (a receiver started just after a
// short-lived client, say) is then woken by us through the dead object, that
// is never, and receives nothing of ours. Shown by the restart test's failure
// report (a sender that never reached the receiver again mapped a removed
// "jack_sem..." object and none of the receiver's; a traced loop found one in
// 22 of 34 runs). Only closing every client of the process empties the table:
// a client opened with a leaver in the table is closed and opened again.
//
// Whether the process maps the object of a client of `server` that has left
// (the server removes a leaver's file).
bool LeaversWakeUpMapped(const std::string& server);

// libjack's close of a client cancels the client's notification thread
// wherever it is; one cancelled while it handles a notice of a client joining
// or leaving keeps a lock of libjack's taken, and the close, and every later
// call of libjack in the process, waits for it for good (seen with gdb: the
// "hang for good" of listings while receivers came and went). A thread whose
// socket closes, though, finishes the notice at hand and ends by itself,
// calling the client's shutdown callback as it goes. So a live client is
// closed in steps: it leaves the graph, this socket is shut, its thread ends,
// then the close.
//
// Shuts this process's end of the notification socket of the client named
// `name`: the socket libjack accepted on the file it names after the client.
// False when there is no such socket (another JACK library, or the thread has
// already ended).
bool ShutNotificationSocket(const std::string& name);

// Waits, up to `limit`, for the thread `thread` of this process to end (the
// notification thread of a client about to be closed: see above). Nothing
// when `thread` is 0 (not known).
void WaitForThreadToEnd(pid_t thread, std::chrono::milliseconds limit);

// libjack ends its threads by cancelling them, at any instruction (a client
// closed, or freed by libjack when the server has gone). A thread ended inside
// one of our callbacks unwound through code that may not throw and ended the
// program ("terminate called without an active exception", read in core dumps
// of the loss tests). Our callbacks hold the cancellation off until they
// return: called in the callback's own body, not from a destructor, for that
// reason.
int HoldCancellation();
void AllowCancellation(int previous);

}  // namespace platform::jack
