// The line end searches of the text file reader: where the next line end or
// Ctrl-Z lies, and how far the lines that go out as they stand reach, cut at
// the pauses. The run search has a portable form and, on x86-64 processors
// that have AVX2 or AVX-512, a wider one chosen at run time; all give the
// same answers.
#pragma once

#include <cstddef>

// The end-of-file mark of a DOS text file: nothing after it is read.
constexpr char kCtrlZ = 26;

// The most characters of a line that a line reader keeps (Text::kMax).
constexpr std::size_t kLongestPlainLine = 255;

// How many of the n bytes at p come before the first LF, CR or Ctrl-Z.
std::size_t StopAt(const char* p, std::size_t n);

// Cuts the whole lines at the start of the n bytes at p that a line reader
// returns as they stand (each ends in CR LF and holds no other CR, LF or
// Ctrl-Z and at most 255 characters) into runs that end where a pause comes:
// the first run holds up to `first` lines, each later one up to `page`, and
// at most `most` runs are taken (first, page and most at least 1). ends[k]
// is where run k ends. Returns how many runs hold lines; *last becomes how
// many lines the last of them holds, which only for the last run may be
// fewer than its share.
int PlainRuns(const char* p, std::size_t n, int first, int page, std::size_t* ends, int most,
              int* last);

// The lines of one run from `start`, line by line, where *lines lines were
// already taken, until it holds `wanted`. Returns where they end.
std::size_t PlainTail(const char* p, std::size_t n, int wanted, std::size_t start, int* lines);

// The forms of PlainRuns, for the tests that hold them against each other:
// portable, AVX2 and AVX-512.
enum class RunScan { kPortable, kWide, kWidest };
bool RunScanAvailable(RunScan scan);
int PlainRunsWith(RunScan scan, const char* p, std::size_t n, int first, int page,
                  std::size_t* ends, int most, int* last);
