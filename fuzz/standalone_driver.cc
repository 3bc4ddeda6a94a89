// A small stand-in for libFuzzer where the compiler has none: replays every
// seed file named on the command line (or found in a named folder), then a
// fixed number of deterministic mutations of them, through the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937& rng) {
  // Gives an index below `n`, or 0 when `n` is 0, so that an empty range never leads to a
  // remainder by zero.
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  // An array of single characters with no closing zero, so `sizeof` is the number of choices, 14,
  // with the '\0' among them.
  const char interesting[] = {'\r', '\n', '\x1a', '=', ';',  '#', ' ',
                              '\t', '0',  '$',    '-', '\0', 'O', 'x'};
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
        break;
      case 1: s.insert(pick(s.size() + 1), 1, interesting[pick(sizeof interesting)]); break;
      case 2:
        if (!s.empty()) s.erase(pick(s.size()), 1 + pick(8));
        break;
      case 3:
        // A run of 1 to 300 equal letters can go past the 255 characters that a Text holds.
        s.insert(pick(s.size() + 1), std::string(1 + pick(300), static_cast<char>('A' + pick(26))));
        break;
      case 4: {
        const std::string& other = seeds[pick(seeds.size())];
        std::size_t from = pick(other.size() + 1);
        // `from` may equal the seed's length, which `substr` allows; the piece is then empty.
        s.insert(pick(s.size() + 1), other.substr(from, pick(other.size() - from + 1)));
        break;
      }
      default:
        if (!s.empty()) s.resize(pick(s.size()));
        break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 2000;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::atoi(arg.c_str() + 6);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& e : std::filesystem::directory_iterator(arg))
        seeds.push_back(Slurp(e.path()));
    } else {
      seeds.push_back(Slurp(arg));
    }
  }
  // With no seed at all, the remainder by `seeds.size()` below would divide by zero; one empty
  // input keeps it defined.
  if (seeds.empty()) seeds.emplace_back();
  for (const std::string& s : seeds) Run(s);
  // The fixed start value makes a run repeatable for the same build and the same seeds in the same
  // order.
  std::mt19937 rng(12345);
  for (int i = 0; i < runs; ++i) Run(Mutate(seeds[rng() % seeds.size()], seeds, rng));
  // A failed FUZZ_CHECK aborts the process, so this is printed only when no input made one fail.
  std::printf("%zu seeds and %d mutations: no finding\n", seeds.size(), runs);
  return 0;
}
