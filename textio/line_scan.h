// The line end searches of the text file reader: where the next line end or
// Ctrl-Z lies, and how far a run of lines that go out as they stand reaches.
// The run search has a portable form and, on x86-64 processors that have
// AVX2, a wider one chosen at run time; both give the same answers.
#pragma once

#include <cstddef>

// The end-of-file mark of a DOS text file: nothing after it is read.
constexpr char kCtrlZ = 26;

// The most characters of a line that a line reader keeps (Text::kMax).
constexpr std::size_t kLongestPlainLine = 255;

// How many of the n bytes at p come before the first LF, CR or Ctrl-Z.
std::size_t StopAt(const char* p, std::size_t n);

// The bytes of the whole lines at the start of the n bytes at p, at most
// `wanted` of them, that a line reader returns as they stand: each ends in
// CR LF and holds no other CR, LF or Ctrl-Z and at most 255 characters.
// *lines becomes how many.
std::size_t PlainRun(const char* p, std::size_t n, int wanted, int* lines);

// PlainRun line by line from `start`, where *lines lines were already taken.
std::size_t PlainTail(const char* p, std::size_t n, int wanted, std::size_t start, int* lines);

// The two forms of PlainRun, for the tests that hold them against each other.
enum class RunScan { kPortable, kWide };
bool RunScanAvailable(RunScan scan);
std::size_t PlainRunWith(RunScan scan, const char* p, std::size_t n, int wanted, int* lines);
