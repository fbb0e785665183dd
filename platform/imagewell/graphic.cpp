// GS_Graphic: reads a file, recognises its format by its first bytes and hands it to
// the format's reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "raster_data.h"
#include "win/private_folder.h"

namespace zugs {
namespace {

enum LoadError { kLoadOk = 0, kCannotOpen = 1, kUnknownFormat = 2, kBadData = 3 };

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The size of the open file, as the descriptor held tells it (never what has its name
// now); false where it cannot be told.
bool SizeOfOpenFile(FILE* file, uint64_t& size) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return false;
  size = uint64_t(st.st_size);
  return true;
}

// The rest of an open file from its start.
bool ReadWholeFile(FILE* file, std::vector<uint8_t>& bytes) {
  // Read straight into a buffer of the file's size, so a large file is neither grown
  // block by block nor copied; a file that grows meanwhile is read on to its end.
  uint64_t size = 0;
  if (SizeOfOpenFile(file, size) && size > 0 && size < (uint64_t(1) << 40)) bytes.resize(size_t(size));
  if (!bytes.empty()) bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  return !std::ferror(file);
}

// The image file, through the gate every named file passes: a regular file only, opened
// without waiting (a FIFO at the name would never answer), never through another user's
// link. Null for anything else.
FILE* OpenImageFile(const std::string& name) {
  return name.empty() ? nullptr : win::OpenNamedStream(name, "rb", nullptr);
}

bool StartsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

bool PlausibleSize(uint64_t width, uint64_t height, uint64_t decoded, uint64_t coded, uint64_t max_ratio) {
  if (width == 0 || height == 0 || width * height > GS_MAX_IMAGE_PIXELS) return false;
  return max_ratio == 0 || decoded / max_ratio <= coded;
}

GS_Graphic::GS_Graphic(const char* path, float resolution) : GS_Graphic(path, resolution, LOAD_SAMPLES) {}

GS_Graphic::GS_Graphic(const char* path, float, GS_LoadScope scope) : image(nullptr) {
  try {
    std::string name = path ? path : "";
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    errno = 0;
    File file(OpenImageFile(name), std::fclose);
    if (!file) {
      err_code_ = kCannotOpen;
      system_error_ = errno;
      return;
    }
    auto data = std::make_unique<RasterData>();
    data->header_only = scope == LOAD_FACTS;
    // A BMP file is read where its rows lie, when they are delivered: it is the format
    // large pages come in, and it is never held whole.
    uint8_t magic[2] = {0, 0};
    uint64_t size = 0;
    if (std::fread(magic, 1, 2, file.get()) == 2 && magic[0] == 'B' && magic[1] == 'M' &&
        SizeOfOpenFile(file.get(), size)) {
      if (!ReadBmp(std::move(file), size, *data)) {
        err_code_ = kBadData;
        system_error_ = data->error.system;
        return;
      }
      image = new GS_RasterImage(std::move(data));
      return;
    }
    std::rewind(file.get());
    std::vector<uint8_t> bytes;
    errno = 0;
    if (!ReadWholeFile(file.get(), bytes)) {
      err_code_ = kCannotOpen;
      system_error_ = errno ? errno : EIO;
      return;
    }
    bool ok;
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) {
      ok = ReadJpeg(bytes, *data);
    } else if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
      ok = ReadPng(bytes, *data);
    } else if (StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42})) {
      // libtiff opens files by a path: it is handed the descriptor the gate opened, so it
      // reads the very file taken and never what has the name now.
      const std::string reached = win::PathOfOpenedFile(fileno(file.get()), name);
      ok = !reached.empty() && ReadTiff(reached, bytes.size(), *data);
    } else if (StartsWith(bytes, {'G', 'I', 'F', '8'})) {
      // A raster format this library does not decode: its size is known, nothing else,
      // and it delivers no samples.
      data->type = GT_UNSUPPORTED;
      data->width = GetU16le(bytes, 6);
      data->height = GetU16le(bytes, 8);
      data->header_only = true;
      ok = true;
    } else {
      err_code_ = kUnknownFormat;
      return;
    }
    if (!ok) {
      err_code_ = kBadData;
      return;
    }
    image = new GS_RasterImage(std::move(data));
  } catch (const std::bad_alloc&) {
    err_code_ = kBadData;
  }
}

GS_Graphic::~GS_Graphic() { delete image; }

bool GS_Graphic::Loaded() const { return image != nullptr; }
bool GS_Graphic::isRaster() const { return image != nullptr; }
int GS_Graphic::errCode() const { return err_code_; }
int GS_Graphic::systemError() const { return system_error_; }

}  // namespace zugs
