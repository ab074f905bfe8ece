#pragma once
// Large temporary report files written out to the disk while the run goes
// on, on a thread of their own: renaming a file over another makes some file
// systems write it out first, and the rename at the commit then finds little
// left to do. Nothing waits for the disk; where the system has no such call
// nothing is done.
namespace vz {

// Starts the writeback of what the descriptor's file holds so far (the
// thread starts at the first such request).
void request_early_writeback(int fd);

// Before the descriptor is closed: none of its writeback is asked for or under way.
void forget_early_writeback(int fd);

}  // namespace vz
