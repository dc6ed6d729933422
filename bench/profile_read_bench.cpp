// A profile read: the integer entry at the very end of a 10 MB profile.
//
//   BM_ReadOnce   the floor: open the file, read() it whole into a buffer of
//                 its size, close it
//   BM_IniGetInt  the program's profile read, ini::GetInt, as the profile
//                 stage asks for the trace entry
//   BM_PairedRatio the two above in pairs: ini::GetInt's time over the read's
//   BM_InihParse  a well-kept C INI parser from Debian (inih, libinih-dev) on
//                 the same file, its handler picking the same entry
//
// The file lives in a temporary folder, in the page cache once the first
// iteration has read it. Every benchmark checks the value it found.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ini/profile.h"

namespace {

constexpr std::size_t kFileBytes = 10 * 1024 * 1024;
constexpr const char* kSection = "SETTINGS";
constexpr const char* kEntry = "NVKeyCtlDebug";
constexpr long kValue = 1234567;

// A profile of sections of ten entries each, CR LF line ends, up to 10 MB,
// with the entry asked for as the last line of the last section.
std::string ProfileBytes() {
  std::string bytes;
  bytes.reserve(kFileBytes + 128);
  char line[96];
  std::snprintf(line, sizeof line, "[%s]\r\n%s=%ld\r\n", kSection, kEntry, kValue);
  const std::string tail = line;
  for (unsigned section = 0; bytes.size() + tail.size() < kFileBytes; ++section) {
    std::snprintf(line, sizeof line, "[Product%06u]\r\n", section);
    bytes += line;
    for (unsigned entry = 0; entry < 10 && bytes.size() + tail.size() < kFileBytes; ++entry) {
      std::snprintf(line, sizeof line, "Entry%02u=value %06u of entry %02u, some text\r\n", entry,
                    section, entry);
      bytes += line;
    }
  }
  return bytes + tail;
}

// The file, written once for all the benchmarks, removed at exit.
class ProfileFile {
 public:
  ProfileFile() {
    char folder[] = "/tmp/nvkeyctl-profile-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/catalog.ini";
    const std::string bytes = ProfileBytes();
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::abort();
    }
    size_ = bytes.size();
  }
  ~ProfileFile() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  std::string folder_;
  std::string path_;
  std::size_t size_ = 0;
};

const ProfileFile& File() {
  static const ProfileFile file;
  return file;
}

void Report(benchmark::State& state, bool found) {
  if (!found) state.SkipWithError("the entry was not read as it stands in the file");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(File().size()));
  state.counters["file_bytes"] = static_cast<double>(File().size());
}

// Open, read() whole into a buffer of the file's size, close; whether the
// bytes are all there.
bool ReadOnce(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::unique_ptr<char[]> buffer(new char[File().size()]);
  std::size_t filled = 0;
  while (filled < File().size()) {
    const ssize_t count = read(descriptor, buffer.get() + filled, File().size() - filled);
    if (count <= 0) break;
    filled += static_cast<std::size_t>(count);
  }
  close(descriptor);
  benchmark::DoNotOptimize(buffer.get());
  return filled == File().size() && buffer[filled - 3] == '7';
}

bool GetIntFinds(const std::string& path) {
  const std::uint32_t value = ini::GetInt(kSection, kEntry, 0, path);
  benchmark::DoNotOptimize(value);
  return value == static_cast<std::uint32_t>(kValue);
}

void BM_ReadOnce(benchmark::State& state) {
  const std::string& path = File().path();
  bool found = true;
  for (auto _ : state) found = ReadOnce(path) && found;
  Report(state, found);
}

void BM_IniGetInt(benchmark::State& state) {
  const std::string& path = File().path();
  bool found = true;
  for (auto _ : state) found = GetIntFinds(path) && found;
  Report(state, found);
}

// The two above in pairs, one right after the other (in turns, which goes
// first), so that a change of the machine's state between them (other work
// on it, where the caches stand) touches both alike. The counter "ratio" is
// ini::GetInt's time over the read's, summed over the pairs.
void BM_PairedRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& path = File().path();
  bool found = true;
  Clock::duration readTime{};
  Clock::duration getIntTime{};
  bool readFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool read = (turn == 0) == readFirst;
      const Clock::time_point start = Clock::now();
      found = (read ? ReadOnce(path) : GetIntFinds(path)) && found;
      (read ? readTime : getIntTime) += Clock::now() - start;
    }
    readFirst = !readFirst;
  }
  Report(state, found);
  state.counters["ratio"] = readTime.count() > 0 ? static_cast<double>(getIntTime.count()) /
                                                       static_cast<double>(readTime.count())
                                                 : 0.0;
}

struct InihLookup {
  long value = 0;
  bool found = false;
};

// Names compare without case, as the program's profile functions compare
// them; the first entry of that name counts.
int PickEntry(void* user, const char* section, const char* name, const char* value) {
  auto* lookup = static_cast<InihLookup*>(user);
  if (!lookup->found && strcasecmp(section, kSection) == 0 && strcasecmp(name, kEntry) == 0) {
    lookup->value = std::strtol(value, nullptr, 10);
    lookup->found = true;
  }
  return 1;
}

void BM_InihParse(benchmark::State& state) {
  const std::string& path = File().path();
  bool found = true;
  for (auto _ : state) {
    InihLookup lookup;
    const int error = ini_parse(path.c_str(), PickEntry, &lookup);
    found = found && error == 0 && lookup.found && lookup.value == kValue;
    benchmark::DoNotOptimize(lookup.value);
  }
  Report(state, found);
}

}  // namespace

BENCHMARK(BM_ReadOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IniGetInt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InihParse)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
