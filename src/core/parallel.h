#pragma once
// Work shared out over threads where the order of the results cannot change
// a digit: each piece of work writes only its own results, and whoever
// gathers them does so in a fixed order afterwards.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vz {

// Threads to use: the machine's processors, at most 8.
int worker_threads();
// For tests that compare runs on one thread and on several: n threads from
// now on (1 to 64), or the processors again with 0. Nothing else sets it.
void set_worker_threads_for_test(int n);

// Calls work(begin, end) for consecutive ranges covering [0, n), each at
// least grain long (but the last), on up to worker_threads() threads, the
// caller's included; returns when all are done. On one thread, or when n is
// at most grain, it is a plain call work(0, n).
void parallel_for(std::size_t n, std::size_t grain,
                  const std::function<void(std::size_t, std::size_t)>& work);

// Text made in pieces side by side and written in the pieces' order:
// piece(i, text) appends the text of piece i (0-based, of n); write takes
// each piece's text in turn. About `batch` pieces are held at a time.
void write_in_order(std::size_t n, std::size_t batch,
                    const std::function<void(std::size_t, std::string&)>& piece,
                    const std::function<void(std::string_view)>& write);

}  // namespace vz
