// A store of files carried inside the program, each held compressed with
// zlib, found by name and written out on demand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick {

// How an item's bytes are held: as they are, or as a zlib stream at level
// 1, zlib's default or 9.
enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// Error texts the store raises.
inline constexpr std::string_view kDuplicatedNameText = "Duplicated stored item name";
inline constexpr std::string_view kZlibErrorText = "Error";
inline constexpr std::string_view kStreamReadErrorText = "Stream read error";
inline constexpr std::string_view kStreamWriteErrorText = "Stream write error";

// Renaming an item to a name another item of its store has.
class EDuplicatedName : public std::runtime_error {
 public:
  EDuplicatedName() : std::runtime_error(std::string(kDuplicatedNameText)) {}
};
// zlib refused to compress.
class ECompressionError : public std::runtime_error {
 public:
  ECompressionError() : std::runtime_error(std::string(kZlibErrorText)) {}
};
// An item's data is not one complete, intact zlib stream.
class EDecompressionError : public std::runtime_error {
 public:
  EDecompressionError() : std::runtime_error(std::string(kZlibErrorText)) {}
};
// Fewer bytes than announced: an item's size field larger than its content,
// or a persisted form cut short. Other damage to a persisted form carries a
// text that says what is wrong.
class EReadError : public std::runtime_error {
 public:
  EReadError() : std::runtime_error(std::string(kStreamReadErrorText)) {}
  explicit EReadError(const std::string& text) : std::runtime_error(text) {}
};
// Writing an item's bytes failed part way; the partial file is removed.
class EWriteError : public std::runtime_error {
 public:
  EWriteError() : std::runtime_error(std::string(kStreamWriteErrorText)) {}
};
// A file could not be created: Cannot create file "<full path>". <reason>
class EFCreateError : public std::runtime_error {
 public:
  EFCreateError(const std::filesystem::path& full_path, const std::string& reason);
};
// A file could not be opened for reading: Cannot open file "<full path>". <reason>
class EFOpenError : public std::runtime_error {
 public:
  EFOpenError(const std::filesystem::path& full_path, const std::string& reason);
};
// A lookup that must find an item found none: Stored item "<name>" not found
class EStoredItemNotFound : public std::runtime_error {
 public:
  explicit EStoredItemNotFound(std::string_view name);
};

// The decimal separator of the current C locale (as set by the program's
// setlocale call); "." in the default "C" locale.
std::string LocaleDecimalSeparator();
// `size` / `original_size` * 100 with exactly two decimals, then "%";
// "100%" when `original_size` is 0. FormatRatio(292, 389, ",") is "75,06%".
std::string FormatRatio(int64_t size, int64_t original_size, std::string_view decimal_separator);

class TItemStore;
class TStoredItems;

// One held file: its name, descriptive properties and its bytes in the item
// data format (for the compressed levels, one zlib stream whose content is
// the file size as 4 little-endian bytes followed by the file's bytes).
class TStoredItem {
 public:
  TStoredItem(const TStoredItem&) = delete;
  TStoredItem& operator=(const TStoredItem&) = delete;

  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }

  const std::string& Name() const { return name_; }
  // Raises EDuplicatedName when another item of the store has `name` in any
  // letter case (the name is kept then). A name equal to the current one
  // without regard to case changes nothing, not even the case.
  void SetName(std::string_view name);

  // The file the item was made from (set by LoadFromFile and by reading the
  // persisted form).
  const std::string& FileName() const { return file_name_; }
  // Size of the held file in bytes.
  int32_t FileSize() const { return file_size_; }

  TCompressionLevel Compression() const { return compression_; }
  // Re-encodes the data at `level` (decompress, then compress again). While
  // the store is being read from its persisted form it only records the
  // level. Raises the zlib and read errors when the data is damaged; the
  // item is unchanged then.
  void SetCompression(TCompressionLevel level);

  // The held data in the item data format, byte for byte.
  const std::string& Data() const { return data_; }
  int32_t Size() const { return static_cast<int32_t>(data_.size()); }
  // Size against FileSize in the locale's format; "100%" when FileSize is 0.
  std::string Ratio() const;
  std::string Ratio(std::string_view decimal_separator) const;

  // Position in the store.
  int Index() const;

  // The held file's bytes. Raises EDecompressionError when the data is not
  // one intact zlib stream and EReadError when it holds fewer bytes than its
  // size field announces.
  std::string FileBytes() const;
  // Writes the file's bytes at the stream's position. The data is checked
  // first: on an error nothing is written.
  void Save(std::ostream& out) const;
  // Creates (or empties) the file at `path`, relative to the current folder
  // when not absolute, and writes the file's bytes into it. Damaged data
  // raises before the file is touched; EFCreateError when it cannot be
  // created; EWriteError (and the file removed) when writing fails.
  void SaveToFile(const std::filesystem::path& path) const;

  // Replaces the data by the stream's whole content (from its start),
  // compressed at the item's level, and sets FileSize to its length. A
  // content over 2 GiB - 1 raises std::length_error; zlib failure
  // ECompressionError. On an error the item is unchanged.
  void Load(std::istream& in);
  void LoadFromBytes(std::string_view bytes);
  // Loads a file and records its name (without folders) as FileName;
  // EFOpenError when it cannot be opened.
  void LoadFromFile(const std::filesystem::path& path);

 private:
  friend class TStoredItems;
  friend class PersistedFormReader;
  explicit TStoredItem(TStoredItems& owner) : owner_(&owner) {}

  void WriteOut(std::ostream& out, const std::string& bytes) const;

  TStoredItems* owner_;
  int32_t tag_ = 0;
  std::string name_;
  std::string file_name_;
  int32_t file_size_ = 0;
  std::string data_;
  TCompressionLevel compression_ = TCompressionLevel::clDefault;
};

// The ordered items of a store; owns them.
class TStoredItems {
 public:
  TStoredItems(const TStoredItems&) = delete;
  TStoredItems& operator=(const TStoredItems&) = delete;
  ~TStoredItems();

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises std::out_of_range outside 0..Count()-1.
  TStoredItem& Items(int index);
  const TStoredItem& Items(int index) const;

  // Appends an empty item named "StoredItem<n>", with the smallest n from 1
  // that no item has as its name in any letter case.
  TStoredItem& Add();
  void Delete(int index);
  void Clear();

  TItemStore& Store() const { return *store_; }

 private:
  friend class TItemStore;
  friend class TStoredItem;
  explicit TStoredItems(TItemStore& store) : store_(&store) {}
  bool NameTaken(std::string_view name, const TStoredItem* except) const;

  TItemStore* store_;
  std::vector<std::unique_ptr<TStoredItem>> items_;
};

// The store component.
//
// Persisted form (all integers little-endian):
//   store      := "TWIS" properties item* 0x00
//   item       := 0x01 properties
//   properties := (name value)* 0x00
//   name       := length (1 byte, 1..255) + ASCII property name
//   value      := 0x02 int32 | 0x06 u32 length + UTF-8 text
//               | 0x07 u8 length + identifier | 0x0A u32 length + bytes
// The store writes Version, Size, OriginalSize and Ratio; each item writes
// Compression (identifier), Tag, Name, FileName, FileSize, Size, Ratio and,
// only when its data is not empty, the byte block StoredItem, whose bytes are
// the data length L (4 bytes) followed by the L bytes of data. Sizes,
// ratios and the version are for information: reading ignores them.
class TItemStore {
 public:
  TItemStore();
  ~TItemStore();
  TItemStore(TItemStore&& other) noexcept;
  TItemStore& operator=(TItemStore&& other) noexcept;

  TStoredItems& StoredItems() { return *items_; }
  const TStoredItems& StoredItems() const { return *items_; }

  std::string Version() const { return "1.1"; }
  // Sum of the items' Size and of their FileSize.
  int64_t Size() const;
  int64_t OriginalSize() const;
  std::string Ratio() const;
  std::string Ratio(std::string_view decimal_separator) const;

  // The first item whose name equals `name` without regard to letter case;
  // nullptr when there is none.
  TStoredItem* FindItem(std::string_view name);
  const TStoredItem* FindItem(std::string_view name) const;
  // FindItem for a name that must be there: raises EStoredItemNotFound.
  const TStoredItem& FindExisting(std::string_view name) const;
  // The item at `index`, 0..count-1; std::out_of_range otherwise.
  TStoredItem& ItemAt(int index) { return items_->Items(index); }
  const TStoredItem& ItemAt(int index) const { return items_->Items(index); }

  // True while the store is being read from its persisted form.
  bool Loading() const { return loading_; }

  // The persisted form; ratios are written with `decimal_separator`.
  std::string Encode(std::string_view decimal_separator) const;
  // Reads a persisted form into a new store. Raises EReadError when it is
  // cut short or malformed, EDuplicatedName for names that clash.
  static TItemStore Decode(std::string_view bytes);

  // Events; none is needed by the program itself.
  std::function<void(TStoredItem&)> OnCreate;   // an item was added
  std::function<void(TStoredItem&)> OnDestroy;  // an item is about to be removed
  std::function<void(TStoredItem&, std::istream&)> OnBeforeLoad;
  std::function<void(TStoredItem&)> OnAfterLoad;
  std::function<void(const TStoredItem&, std::ostream&)> OnBeforeSave;
  std::function<void(const TStoredItem&)> OnAfterSave;

 private:
  friend class PersistedFormReader;
  std::unique_ptr<TStoredItems> items_;
  bool loading_ = false;
};

// Writes the item `name` of `store` to `path`; raises EStoredItemNotFound
// (writing nothing) when the store has no such item.
void SaveStoredItem(const TItemStore& store, std::string_view name,
                    const std::filesystem::path& path);

}  // namespace tallwick
