/*
 * Keeps named items that each hold one file's bytes, deflated with zlib unless the item's level is
 * clNone, and turns the store into a binary persisted form and back. TItemStore owns one
 * TStoredItems, which owns the items; each item reaches the store through owner_ for events and
 * the loading flag, so the move operations repoint that back pointer. Encode writes the totals and
 * each item's properties; Decode reads them through PersistedFormReader with loading set, so
 * stored data is taken as it stands.
 */
#include "store/item_store.h"

#include <zlib.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <new>
#include <system_error>

#include "store/same_text.h"

namespace tallwick {

namespace {

constexpr size_t kSizeFieldBytes = 4;
constexpr std::string_view kDefaultNamePrefix = "StoredItem";

// Reads four bytes low byte first: 10 27 00 00 gives 10000. The caller must supply at least four
// bytes.
uint32_t GetLe32(std::string_view bytes) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24;
}

void PutLe32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift));
}

int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clFastest:
      return 1;
    case TCompressionLevel::clMax:
      return 9;
    case TCompressionLevel::clDefault:
    case TCompressionLevel::clNone:
      break;
  }
  return Z_DEFAULT_COMPRESSION;
}

// One zlib stream holding the file size (4 bytes) and the file's bytes.
std::string DeflateItem(std::string_view file, TCompressionLevel level) {
  z_stream zs{};
  if (deflateInit(&zs, ZlibLevel(level)) != Z_OK) throw ECompressionError();
  std::string header;
  // The size travels inside the compressed stream; Load refuses files above INT32_MAX bytes, so it
  // fits the four bytes.
  PutLe32(header, static_cast<uint32_t>(file.size()));
  // deflateBound covers the size field and the file together, so one Z_FINISH call is expected to
  // reach the end; if it does not, ret is not Z_STREAM_END, and deflateEnd still runs before the
  // raise.
  std::string out(deflateBound(&zs, static_cast<uLong>(file.size() + kSizeFieldBytes)), '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  zs.next_in = reinterpret_cast<Bytef*>(header.data());
  zs.avail_in = static_cast<uInt>(header.size());
  // The size field goes in without a flush so it and the file form one stream; a failure here
  // skips the second call and raises below.
  int ret = deflate(&zs, Z_NO_FLUSH);
  if (ret == Z_OK) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    zs.avail_in = static_cast<uInt>(file.size());
    ret = deflate(&zs, Z_FINISH);
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (ret != Z_STREAM_END) throw ECompressionError();
  return out;
}

// The file's bytes out of an item's data. The data must be exactly one
// intact zlib stream (header, content, Adler-32 trailer, nothing after it).
std::string InflateItem(std::string_view data) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EDecompressionError();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());

  // The size field, then at most that many bytes; anything inflated past
  // them is checked by zlib but not kept.
  std::string content;
  // wanted grows by the stored size once the four size bytes arrive: a field of 05 00 00 00 makes
  // it 9, so the five bytes after it are kept.
  uint64_t wanted = kSizeFieldBytes;
  bool size_known = false;
  char buffer[16384];
  int ret;
  for (;;) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    ret = inflate(&zs, Z_NO_FLUSH);
    const size_t got = sizeof buffer - zs.avail_out;
    size_t used = 0;
    while (used < got && content.size() < wanted) {
      const size_t take = std::min<uint64_t>(got - used, wanted - content.size());
      content.append(buffer + used, take);
      used += take;
      if (!size_known && content.size() == kSizeFieldBytes) {
        size_known = true;
        wanted += GetLe32(content);
      }
    }
    // Z_STREAM_END ends a whole stream; any code other than Z_OK, including Z_BUF_ERROR when the
    // input runs out, also leaves the loop.
    if (ret != Z_OK) break;
  }
  // Input left unread after the stream's end means bytes follow it.
  const bool trailing = zs.avail_in != 0;
  inflateEnd(&zs);

  // Z_BUF_ERROR: the input ran out before the stream's end.
  const bool truncated = ret == Z_BUF_ERROR;
  if (ret != Z_STREAM_END && !truncated) throw EDecompressionError();
  // Checked before truncation, so a cut stream that yielded too little content raises EReadError,
  // while one cut after all of its content raises EDecompressionError.
  if (content.size() < wanted) throw EReadError();
  if (truncated || trailing) throw EDecompressionError();
  return content.substr(kSizeFieldBytes);
}

std::string FullPathText(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return (ec ? path : full.lexically_normal()).string();
}

std::string ErrnoText(int err) {
  return err != 0 ? std::generic_category().message(err) : std::string("Unknown error");
}

// These texts are the Compression values of the persisted form, and ParseLevel accepts only these
// exact texts back.
const char* LevelName(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clNone:
      return "clNone";
    case TCompressionLevel::clFastest:
      return "clFastest";
    case TCompressionLevel::clDefault:
      return "clDefault";
    case TCompressionLevel::clMax:
      return "clMax";
  }
  return "clDefault";
}

// Value kinds of the persisted form.
enum ValueKind : uint8_t { kInt32 = 0x02, kText = 0x06, kIdent = 0x07, kBinary = 0x0A };
constexpr std::string_view kSignature = "TWIS";
constexpr uint8_t kItemFollows = 0x01;
constexpr uint8_t kEndOfList = 0x00;

// Each property is a name with a one-byte length, a kind byte and the value: Int as four bytes
// holding only the low 32 bits, Text and Binary with a four-byte length, Ident with a one-byte
// length. kEndOfList, read as a zero name length, closes a property list and also the list of
// items.
class PersistedFormWriter {
 public:
  void Name(std::string_view name) {
    out_.push_back(static_cast<char>(name.size()));
    out_.append(name);
  }
  void Int(std::string_view name, int64_t value) {
    Name(name);
    out_.push_back(static_cast<char>(kInt32));
    PutLe32(out_, static_cast<uint32_t>(static_cast<int32_t>(value)));
  }
  void Text(std::string_view name, std::string_view value) {
    Name(name);
    out_.push_back(static_cast<char>(kText));
    PutLe32(out_, static_cast<uint32_t>(value.size()));
    out_.append(value);
  }
  void Ident(std::string_view name, std::string_view value) {
    Name(name);
    out_.push_back(static_cast<char>(kIdent));
    out_.push_back(static_cast<char>(value.size()));
    out_.append(value);
  }
  void Binary(std::string_view name, std::string_view value) {
    Name(name);
    out_.push_back(static_cast<char>(kBinary));
    PutLe32(out_, static_cast<uint32_t>(value.size()));
    out_.append(value);
  }
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Raw(std::string_view bytes) { out_.append(bytes); }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

// Reads the persisted form; a friend of the store and its items so that it
// may set what only reading may set.
class PersistedFormReader {
 public:
  PersistedFormReader(std::string_view bytes, TItemStore& store) : in_(bytes), store_(store) {}

  void Read() {
    if (Take(kSignature.size()) != kSignature) Invalid("bad signature");
    ReadProperties(nullptr);
    for (;;) {
      const uint8_t marker = Byte();
      if (marker == kEndOfList) break;
      if (marker != kItemFollows) Invalid("bad item marker");
      // Each item is added, with a default name and OnCreate, before its properties are read, so
      // its Name is checked against the items read before it.
      ReadProperties(&store_.StoredItems().Add());
    }
    if (pos_ != in_.size()) Invalid("bytes after the end");
  }

 private:
  struct Value {
    ValueKind kind;
    int32_t number = 0;
    std::string_view bytes;
  };

  [[noreturn]] static void Invalid(const std::string& what) {
    throw EReadError("Invalid stored items data: " + what);
  }

  std::string_view Take(size_t n) {
    // pos_ never passes the input's size, so the subtraction cannot wrap, and a length reaching
    // past the end, however large, raises EReadError.
    if (in_.size() - pos_ < n) throw EReadError();
    std::string_view piece = in_.substr(pos_, n);
    pos_ += n;
    return piece;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)[0]); }
  uint32_t Le32() { return GetLe32(Take(4)); }

  Value ReadValue() {
    Value v{static_cast<ValueKind>(Byte()), 0, {}};
    switch (v.kind) {
      case kInt32:
        v.number = static_cast<int32_t>(Le32());
        break;
      case kText:
      case kBinary:
        v.bytes = Take(Le32());
        break;
      case kIdent:
        v.bytes = Take(Byte());
        break;
      default:
        Invalid("unknown value kind " + std::to_string(static_cast<int>(v.kind)));
    }
    return v;
  }

  static void Expect(const Value& v, ValueKind kind, std::string_view name) {
    if (v.kind != kind) Invalid("wrong value kind for " + std::string(name));
  }

  // Properties of the store (item null) or of one item.
  void ReadProperties(TStoredItem* item) {
    for (;;) {
      const uint8_t length = Byte();
      if (length == 0) return;
      const std::string name(Take(length));
      const Value v = ReadValue();
      if (item == nullptr) {
        // The store's totals are checked for kind only and dropped; they are worked out again from
        // the items.
        if (name == "Version" || name == "Ratio") {
          Expect(v, kText, name);
        } else if (name == "Size" || name == "OriginalSize") {
          Expect(v, kInt32, name);
        } else {
          Invalid("unknown property " + name);
        }
        continue;
      }
      if (name == "Compression") {
        // Only recorded, since the store is loading and the StoredItem bytes already are in that
        // level's form.
        Expect(v, kIdent, name);
        item->SetCompression(ParseLevel(v.bytes));
      } else if (name == "Tag") {
        Expect(v, kInt32, name);
        item->SetTag(v.number);
      } else if (name == "Name") {
        Expect(v, kText, name);
        // Raises EDuplicatedName when another item holds a name that SameText matches.
        item->SetName(v.bytes);
      } else if (name == "FileName") {
        Expect(v, kText, name);
        item->file_name_ = std::string(v.bytes);
      } else if (name == "FileSize") {
        Expect(v, kInt32, name);
        if (v.number < 0) Invalid("negative FileSize");
        item->file_size_ = v.number;
      } else if (name == "Size") {
        Expect(v, kInt32, name);
      } else if (name == "Ratio") {
        Expect(v, kText, name);
      } else if (name == "StoredItem") {
        Expect(v, kBinary, name);
        // The block holds the data length, then exactly that much data.
        if (v.bytes.size() < kSizeFieldBytes) throw EReadError();
        const uint32_t length_field = GetLe32(v.bytes);
        if (length_field > v.bytes.size() - kSizeFieldBytes) throw EReadError();
        if (length_field < v.bytes.size() - kSizeFieldBytes) Invalid("bytes after StoredItem data");
        item->data_ = std::string(v.bytes.substr(kSizeFieldBytes));
      } else {
        Invalid("unknown property " + name);
      }
    }
  }

  static TCompressionLevel ParseLevel(std::string_view name) {
    for (TCompressionLevel level :
         {TCompressionLevel::clNone, TCompressionLevel::clFastest, TCompressionLevel::clDefault,
          TCompressionLevel::clMax}) {
      if (name == LevelName(level)) return level;
    }
    Invalid("unknown compression " + std::string(name));
  }

  std::string_view in_;
  size_t pos_ = 0;
  TItemStore& store_;
};

EFCreateError::EFCreateError(const std::filesystem::path& full_path, const std::string& reason)
    : std::runtime_error("Cannot create file \"" + full_path.string() + "\". " + reason) {}

EFOpenError::EFOpenError(const std::filesystem::path& full_path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + full_path.string() + "\". " + reason) {}

EStoredItemNotFound::EStoredItemNotFound(std::string_view name)
    : std::runtime_error("Stored item \"" + std::string(name) + "\" not found") {}

// Gives "." when the C locale offers no separator; otherwise the whole decimal_point text, which
// may be more than one character.
std::string LocaleDecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0') {
    return ".";
  }
  return conv->decimal_point;
}

// Size 2 of original size 3 gives (40000 + 3) / 6 = 6667, shown as "66", the separator, "67%". An
// original size of zero gives "100%" with no decimals.
std::string FormatRatio(int64_t size, int64_t original_size, std::string_view decimal_separator) {
  if (original_size == 0) return "100%";
  // Hundredths of a percent, rounded half up, in integers so that no locale
  // reaches the digits.
  const int64_t hundredths = (size * 20000 + original_size) / (2 * original_size);
  std::string text = std::to_string(hundredths / 100);
  text.append(decimal_separator);
  const int64_t fraction = hundredths % 100;
  text.push_back(static_cast<char>('0' + fraction / 10));
  text.push_back(static_cast<char>('0' + fraction % 10));
  text.push_back('%');
  return text;
}

// ---- TStoredItem ----

void TStoredItem::SetName(std::string_view name) {
  // Returns unchanged when SameText matches the current name; the item itself is left out of the
  // duplicate check.
  if (SameText(name, name_)) return;
  if (owner_->NameTaken(name, this)) throw EDuplicatedName();
  name_ = std::string(name);
}

void TStoredItem::SetCompression(TCompressionLevel level) {
  // While decoding, the stored bytes already belong to the given level, so only the level is
  // recorded.
  if (owner_->Store().Loading()) {
    compression_ = level;
    return;
  }
  if (level == compression_) return;
  // Otherwise the bytes are decoded with the old level through Save and encoded again with the new
  // one through Load, so the save and load events fire too; a failure puts the old level back.
  std::ostringstream buffer;
  Save(buffer);
  const TCompressionLevel old = compression_;
  compression_ = level;
  try {
    LoadFromBytes(buffer.str());
  } catch (...) {
    compression_ = old;
    throw;
  }
}

std::string TStoredItem::Ratio() const { return Ratio(LocaleDecimalSeparator()); }

std::string TStoredItem::Ratio(std::string_view decimal_separator) const {
  return FormatRatio(Size(), FileSize(), decimal_separator);
}

int TStoredItem::Index() const {
  const auto& items = owner_->items_;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

std::string TStoredItem::FileBytes() const {
  // Load stores an empty file as empty data at any level, so empty data is returned without
  // inflating.
  if (compression_ != TCompressionLevel::clNone && !data_.empty()) return InflateItem(data_);
  return data_;
}

// A failed write raises EWriteError before OnAfterSave, which is then not called.
void TStoredItem::WriteOut(std::ostream& out, const std::string& bytes) const {
  const TItemStore& store = owner_->Store();
  if (store.OnBeforeSave) store.OnBeforeSave(*this, out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw EWriteError();
  if (store.OnAfterSave) store.OnAfterSave(*this);
}

void TStoredItem::Save(std::ostream& out) const { WriteOut(out, FileBytes()); }

void TStoredItem::SaveToFile(const std::filesystem::path& path) const {
  // Decode first: damaged data must not cost the target file.
  const std::string bytes = FileBytes();
  // Cleared so that a failure which sets no errno reads "Unknown error" instead of an older code.
  errno = 0;
  // Opening truncates an existing file; on any later failure the file is removed, so no
  // half-written file stays.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EFCreateError(FullPathText(path), ErrnoText(errno));
  try {
    WriteOut(out, bytes);
    // Closing flushes the buffer, and a failed flush shows only in the state after close.
    out.close();
    if (!out) throw EWriteError();
  } catch (...) {
    if (out.is_open()) out.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
}

void TStoredItem::Load(std::istream& in) {
  // Reads the whole stream from its start, whatever its position. An empty stream clears the data
  // and size, calls no event and keeps the level.
  in.clear();
  in.seekg(0);
  if (in.peek() == std::char_traits<char>::eof()) {
    data_.clear();
    file_size_ = 0;
    return;
  }
  TItemStore& store = owner_->Store();
  // Rewound after OnBeforeLoad, so the event may read from the stream without taking bytes from
  // the item.
  if (store.OnBeforeLoad) store.OnBeforeLoad(*this, in);
  in.clear();
  in.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("Stored item too large");
  }
  data_ = compression_ != TCompressionLevel::clNone ? DeflateItem(bytes, compression_) : bytes;
  file_size_ = static_cast<int32_t>(bytes.size());
  if (store.OnAfterLoad) store.OnAfterLoad(*this);
}

void TStoredItem::LoadFromBytes(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  Load(in);
}

void TStoredItem::LoadFromFile(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFOpenError(FullPathText(path), ErrnoText(errno));
  Load(in);
  // Set only after a successful load, and holds the last path element without its folder.
  file_name_ = path.filename().string();
}

// ---- TStoredItems ----

TStoredItems::~TStoredItems() = default;

TStoredItem& TStoredItems::Items(int index) {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *items_[static_cast<size_t>(index)];
}

const TStoredItem& TStoredItems::Items(int index) const {
  return const_cast<TStoredItems*>(this)->Items(index);
}

bool TStoredItems::NameTaken(std::string_view name, const TStoredItem* except) const {
  for (const auto& item : items_) {
    if (item.get() != except && SameText(item->Name(), name)) return true;
  }
  return false;
}

// Picks the lowest free default name: with StoredItem1 and StoredItem3 present the new item gets
// StoredItem2. OnCreate sees it already named and in the list.
TStoredItem& TStoredItems::Add() {
  std::string name;
  for (int n = 1;; ++n) {
    name = std::string(kDefaultNamePrefix) + std::to_string(n);
    if (!NameTaken(name, nullptr)) break;
  }
  items_.push_back(std::unique_ptr<TStoredItem>(new TStoredItem(*this)));
  TStoredItem& item = *items_.back();
  item.name_ = std::move(name);
  if (store_->OnCreate) store_->OnCreate(item);
  return item;
}

// Items checks the index first, and OnDestroy runs while the item is still in the list.
void TStoredItems::Delete(int index) {
  TStoredItem& item = Items(index);
  if (store_->OnDestroy) store_->OnDestroy(item);
  items_.erase(items_.begin() + index);
}

// Deleting from the end keeps every remaining index valid, and each item gets its OnDestroy.
void TStoredItems::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

// ---- TItemStore ----

TItemStore::TItemStore() : items_(new TStoredItems(*this)) {}

TItemStore::~TItemStore() = default;

TItemStore::TItemStore(TItemStore&& other) noexcept
    : OnCreate(std::move(other.OnCreate)),
      OnDestroy(std::move(other.OnDestroy)),
      OnBeforeLoad(std::move(other.OnBeforeLoad)),
      OnAfterLoad(std::move(other.OnAfterLoad)),
      OnBeforeSave(std::move(other.OnBeforeSave)),
      OnAfterSave(std::move(other.OnAfterSave)),
      items_(std::move(other.items_)),
      loading_(other.loading_) {
  items_->store_ = this;
  // The moved-from store keeps an empty collection of its own; if that
  // cannot be allocated it may only be destroyed or assigned to.
  other.items_.reset(new (std::nothrow) TStoredItems(other));
}

TItemStore& TItemStore::operator=(TItemStore&& other) noexcept {
  if (this == &other) return *this;
  // Swapping leaves this store's old items with other, to be destroyed with it; both back pointers
  // are then set to their new stores.
  std::swap(items_, other.items_);
  items_->store_ = this;
  if (other.items_) other.items_->store_ = &other;
  loading_ = other.loading_;
  OnCreate = std::move(other.OnCreate);
  OnDestroy = std::move(other.OnDestroy);
  OnBeforeLoad = std::move(other.OnBeforeLoad);
  OnAfterLoad = std::move(other.OnAfterLoad);
  OnBeforeSave = std::move(other.OnBeforeSave);
  OnAfterSave = std::move(other.OnAfterSave);
  return *this;
}

int64_t TItemStore::Size() const {
  int64_t total = 0;
  for (const auto& item : items_->items_) total += item->Size();
  return total;
}

int64_t TItemStore::OriginalSize() const {
  int64_t total = 0;
  for (const auto& item : items_->items_) total += item->FileSize();
  return total;
}

std::string TItemStore::Ratio() const { return Ratio(LocaleDecimalSeparator()); }

std::string TItemStore::Ratio(std::string_view decimal_separator) const {
  return FormatRatio(Size(), OriginalSize(), decimal_separator);
}

TStoredItem* TItemStore::FindItem(std::string_view name) {
  for (const auto& item : items_->items_) {
    if (SameText(item->Name(), name)) return item.get();
  }
  return nullptr;
}

const TStoredItem* TItemStore::FindItem(std::string_view name) const {
  return const_cast<TItemStore*>(this)->FindItem(name);
}

const TStoredItem& TItemStore::FindExisting(std::string_view name) const {
  const TStoredItem* item = FindItem(name);
  if (item == nullptr) throw EStoredItemNotFound(name);
  return *item;
}

// The separator is passed in so the Ratio texts need not follow the locale; the reader checks them
// for kind only.
std::string TItemStore::Encode(std::string_view decimal_separator) const {
  PersistedFormWriter w;
  w.Raw(kSignature);
  w.Text("Version", Version());
  w.Int("Size", Size());
  w.Int("OriginalSize", OriginalSize());
  w.Text("Ratio", Ratio(decimal_separator));
  w.Byte(kEndOfList);
  for (const auto& item : items_->items_) {
    w.Byte(kItemFollows);
    w.Ident("Compression", LevelName(item->Compression()));
    w.Int("Tag", item->Tag());
    w.Text("Name", item->Name());
    w.Text("FileName", item->FileName());
    w.Int("FileSize", item->FileSize());
    w.Int("Size", item->Size());
    w.Text("Ratio", item->Ratio(decimal_separator));
    // Empty data writes no block, and an item read without one keeps empty data. The inner length
    // repeats the Binary length, as the reader demands.
    if (!item->Data().empty()) {
      std::string block;
      PutLe32(block, static_cast<uint32_t>(item->Data().size()));
      block.append(item->Data());
      w.Binary("StoredItem", block);
    }
    w.Byte(kEndOfList);
  }
  w.Byte(kEndOfList);
  return w.Take();
}

TItemStore TItemStore::Decode(std::string_view bytes) {
  TItemStore store;
  // Loading makes SetCompression record the level instead of recompressing what was read. When
  // Read raises, the half-built store is destroyed as the exception leaves.
  store.loading_ = true;
  PersistedFormReader(bytes, store).Read();
  store.loading_ = false;
  return store;
}

void SaveStoredItem(const TItemStore& store, std::string_view name,
                    const std::filesystem::path& path) {
  // FindExisting and FileBytes both raise before any file is opened, so a missing item or damaged
  // data leaves an existing file untouched.
  store.FindExisting(name).SaveToFile(path);
}

}  // namespace tallwick
