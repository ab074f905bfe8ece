#include "model/model_source.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>

#include "model/calmet/source.h"
#include "model/wrf/source.h"

namespace vz {

namespace {

// The first bytes of a file, as many as it has up to their room.
struct LeadingBytes {
  unsigned char bytes[8] = {};
  std::size_t size = 0;
};

LeadingBytes leading_bytes(const std::string& path) {
  LeadingBytes b;
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(b.bytes), std::streamsize(sizeof b.bytes));
  b.size = std::size_t(in.gcount());
  return b;
}

// The formats a run reads, each with the test its files' first bytes pass; the
// first that claims a file reads it. CALMET, whose files start with a record's
// length word and nothing fixed, takes every file no other format claims, so
// that its own reader refuses what is neither.
struct ModelFormat {
  bool (*claims)(const LeadingBytes& b);
  std::unique_ptr<ModelSource> (*open)(const std::string& path);
};
const ModelFormat kFormats[] = {
    {[](const LeadingBytes& b) { return netcdf_signature(b.bytes, b.size); }, &open_wrf_source},
    {[](const LeadingBytes&) { return true; }, &open_calmet_source},
};

}  // namespace

bool regular_file(const std::string& path) {
  // A directory opens for reading on some systems and then fails every read,
  // and a pipe would wait for a writer.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    errno = ec ? ec.value() : ENOENT;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    errno = std::filesystem::is_directory(status) ? EISDIR : ESPIPE;
    return false;
  }
  return true;
}

std::unique_ptr<ModelSource> open_model_source(const std::string& path) {
  // A file that cannot be opened is the format reader's to say why (errno):
  // only a regular file is looked at.
  if (!regular_file(path)) return nullptr;
  const LeadingBytes b = leading_bytes(path);
  for (const ModelFormat& f : kFormats)
    if (f.claims(b)) return f.open(path);
  errno = EINVAL;
  return nullptr;
}

}  // namespace vz
