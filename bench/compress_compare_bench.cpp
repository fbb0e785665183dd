// Compresses the streams of PDF files again with zlib and with libdeflate, kind by kind
// (page content, font programs, ToUnicode CMaps, object and cross-reference streams,
// images, the rest), and prints each library's bytes and one thread's processor time, so
// that which library suits a kind of stream can be measured on real documents, for
// example those the comparisons keep with --out. Each stream is taken decoded (qpdf's
// library undoes Flate, LZW and the ASCII filters; a stream it cannot decode is left
// out) and compressed whole, as docforge compresses a stream it holds.
//
//   compress_compare_bench [--repeat N (5)] FILE.pdf ...
#include <libdeflate.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comparison.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One thread's processor time, so that other threads and processes do not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A compressor: the compressed size of `data`, 0 when it fails.
class Compressor {
 public:
  virtual ~Compressor() = default;
  virtual size_t Compress(const Bytes& data, Bytes& out) = 0;
};

class Zlib : public Compressor {
 public:
  size_t Compress(const Bytes& data, Bytes& out) override {
    uLongf size = compressBound(uLong(data.size()));
    out.resize(size);
    return compress2(out.data(), &size, data.data(), uLong(data.size()), 9) == Z_OK ? size_t(size) : 0;
  }
};

class Libdeflate : public Compressor {
 public:
  explicit Libdeflate(int level) : compressor_(libdeflate_alloc_compressor(level)) {}
  ~Libdeflate() override { libdeflate_free_compressor(compressor_); }
  size_t Compress(const Bytes& data, Bytes& out) override {
    if (!compressor_) return 0;
    out.resize(libdeflate_zlib_compress_bound(compressor_, data.size()));
    return libdeflate_zlib_compress(compressor_, data.data(), data.size(), out.data(), out.size());
  }

 private:
  libdeflate_compressor* compressor_;
};

// The kinds, in the order they are printed.
const char* const kKinds[] = {"page content", "font program", "ToUnicode CMap", "object stream",
                              "cross-reference", "image", "other"};

// Object numbers of the streams the file's dictionaries name by role: page content, font
// programs and ToUnicode CMaps.
std::map<QPDFObjGen, std::string> StreamRoles(const std::vector<QPDFObjectHandle>& objects) {
  std::map<QPDFObjGen, std::string> roles;
  auto note = [&roles](QPDFObjectHandle value, const char* kind) {
    if (value.isStream()) roles.emplace(value.getObjGen(), kind);
    if (value.isArray())
      for (QPDFObjectHandle item : value.getArrayAsVector())
        if (item.isStream()) roles.emplace(item.getObjGen(), kind);
  };
  for (QPDFObjectHandle object : objects) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) continue;
    if (dict.getKey("/Type").isNameAndEquals("/Page")) note(dict.getKey("/Contents"), kKinds[0]);
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) note(dict.getKey(key), kKinds[1]);
    note(dict.getKey("/ToUnicode"), kKinds[2]);
  }
  return roles;
}

std::string KindOf(QPDFObjectHandle stream, const std::map<QPDFObjGen, std::string>& roles) {
  if (auto role = roles.find(stream.getObjGen()); role != roles.end()) return role->second;
  QPDFObjectHandle dict = stream.getDict();
  if (dict.getKey("/Type").isNameAndEquals("/ObjStm")) return kKinds[3];
  if (dict.getKey("/Type").isNameAndEquals("/XRef")) return kKinds[4];
  if (dict.getKey("/Subtype").isNameAndEquals("/Image")) return kKinds[5];
  return kKinds[6];
}

// The decoded streams of `path` by kind; false (with the reason in `error`) when the file
// cannot be read.
bool ReadStreams(const std::string& path, std::map<std::string, std::vector<Bytes>>& kinds, int& undecoded,
                 std::string& error) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    // Every object the cross-reference table lists: object and cross-reference streams
    // are no objects of the document to qpdf, so its list of objects leaves them out.
    std::vector<QPDFObjectHandle> objects;
    for (const auto& [number, entry] : pdf.getXRefTable()) objects.push_back(pdf.getObject(number));
    const std::map<QPDFObjGen, std::string> roles = StreamRoles(objects);
    for (QPDFObjectHandle stream : objects) {
      if (!stream.isStream()) continue;
      std::shared_ptr<Buffer> data;
      try {
        data = stream.getStreamData(qpdf_dl_generalized);
      } catch (const std::exception&) {
        ++undecoded;
        continue;
      }
      kinds[KindOf(stream, roles)].emplace_back(data->getBuffer(), data->getBuffer() + data->getSize());
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

struct Measure {
  std::vector<size_t> sizes;  // one a stream
  size_t bytes = 0;
  double seconds = 0;         // the least of the repeats
  bool ok = true;
};

Measure Run(Compressor& compressor, const std::vector<Bytes>& streams, int repeat) {
  Measure m;
  Bytes out;
  for (int round = 0; round < repeat; ++round) {
    m.sizes.clear();
    m.bytes = 0;
    const double start = ThreadSeconds();
    for (const Bytes& data : streams) {
      const size_t size = compressor.Compress(data, out);
      m.ok = m.ok && size > 0;
      m.sizes.push_back(size);
      m.bytes += size;
    }
    const double seconds = ThreadSeconds() - start;
    m.seconds = round == 0 ? seconds : std::min(m.seconds, seconds);
  }
  return m;
}

double Percent(size_t bytes, size_t base) { return base ? 100.0 * (double(bytes) - double(base)) / double(base) : 0; }
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  std::vector<std::string> files;
  bool usage = argc < 2;
  for (int i = 1; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      usage = repeat < 1 || repeat > 100;
    } else {
      usage = argv[i][0] == '-';
      files.push_back(argv[i]);
    }
  }
  if (usage || files.empty()) {
    std::fprintf(stderr, "usage: %s [--repeat N (5, 1-100)] FILE.pdf ...\n", argv[0]);
    return 2;
  }
  std::printf("load average at start: %s\n", bench::LoadAverage().c_str());
  std::printf("every stream compressed whole at level 9 (libdeflate also at 10 and 12), one thread, the least\n"
              "processor time of %d runs; %% is of zlib's bytes, x of zlib's time; longer: streams libdeflate's\n"
              "level 9 makes longer than zlib's, and by how many bytes at most\n",
              repeat);
  Zlib zlib;
  Libdeflate level9(9), level10(10), level12(12);
  int failed = 0;
  for (const std::string& file : files) {
    std::map<std::string, std::vector<Bytes>> kinds;
    int undecoded = 0;
    std::string error;
    if (!ReadStreams(file, kinds, undecoded, error)) {
      std::printf("%s: cannot be read (%s)\n", file.c_str(), error.c_str());
      ++failed;
      continue;
    }
    std::printf("\n%s%s\n", file.c_str(),
                undecoded ? (" (" + std::to_string(undecoded) + " streams not decodable, left out)").c_str() : "");
    std::printf("%-16s %7s %12s %12s %9s %8s %8s %14s %18s %18s\n", "kind", "streams", "bytes", "zlib 9", "zlib s",
                "ld 9 %", "ld 9 x", "longer (max)", "ld 10 % / x", "ld 12 % / x");
    for (const char* kind : kKinds) {
      const auto found = kinds.find(kind);
      if (found == kinds.end()) continue;
      const std::vector<Bytes>& streams = found->second;
      size_t raw = 0;
      for (const Bytes& s : streams) raw += s.size();
      const Measure z = Run(zlib, streams, repeat), d9 = Run(level9, streams, repeat);
      const Measure d10 = Run(level10, streams, repeat), d12 = Run(level12, streams, repeat);
      if (!z.ok || !d9.ok || !d10.ok || !d12.ok) {
        std::printf("%-16s compression failed\n", kind);
        ++failed;
        continue;
      }
      size_t longer = 0, most = 0;
      for (size_t i = 0; i < streams.size(); ++i)
        if (d9.sizes[i] > z.sizes[i]) ++longer, most = std::max(most, d9.sizes[i] - z.sizes[i]);
      char longer_text[32], d10_text[32], d12_text[32];
      std::snprintf(longer_text, sizeof longer_text, "%zu (%zu)", longer, most);
      std::snprintf(d10_text, sizeof d10_text, "%+.2f / %.2f", Percent(d10.bytes, z.bytes), Ratio(d10.seconds, z.seconds));
      std::snprintf(d12_text, sizeof d12_text, "%+.2f / %.2f", Percent(d12.bytes, z.bytes), Ratio(d12.seconds, z.seconds));
      std::printf("%-16s %7zu %12zu %12zu %9.3f %+8.2f %8.2f %14s %18s %18s\n", kind, streams.size(), raw, z.bytes,
                  z.seconds, Percent(d9.bytes, z.bytes), Ratio(d9.seconds, z.seconds), longer_text, d10_text, d12_text);
    }
  }
  return failed ? 1 : 0;
}
