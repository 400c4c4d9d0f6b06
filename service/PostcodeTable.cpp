/*
 * Loads a binary table of postal codes into memory and answers lookups from it by binary search.
 * Load checks header, size, records and checksum in that order, the early checks keeping the later
 * reads in bounds, and builds a table only when all of them hold. Find and Text then read without
 * checks of their own. The records are copied into a vector while the texts stay in the file's
 * bytes and are returned as views, so a result must not outlive its table.
 */
#include "service/PostcodeTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <system_error>
#include <xxhash.h>

namespace service {
namespace {

static_assert(std::endian::native == std::endian::little, "the table file is little-endian");
// Load copies file bytes straight over the records, so a record must be exactly eleven 32-bit
// numbers, 44 bytes, with no padding.
static_assert(sizeof(PostcodeTable::Record) == 4 * (2 + PostcodeTable::Texts));

constexpr std::string_view Magic = "KPC2";
// The format before the checksum, which a converter of today writes again from its source.
constexpr std::string_view UncheckedMagic = "KPC1";
constexpr std::size_t HeaderSize = Magic.size() + 2 * sizeof(std::uint32_t);
constexpr std::size_t LengthSize = sizeof(std::uint16_t);
constexpr std::size_t ChecksumSize = sizeof(XXH64_hash_t);

std::string ReadWhole(const std::filesystem::path& file)
{
    // A folder may open, where the file system lets it, but tells no size.
    std::error_code unknown;
    if (std::filesystem::is_directory(file, unknown))
        throw TableError("cannot read the postal-code table " + file.string() + ": not a file", file);
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        throw TableError("cannot open the postal-code table " + file.string(), file);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw TableError("cannot read the postal-code table " + file.string(), file);
    return bytes;
}

// Copied with memcpy because a number may start at any byte; the caller makes sure that enough
// bytes follow.
template <class Number> Number Read(std::string_view bytes, std::size_t at)
{
    Number value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The table's last bytes are the XXH3 of all before them.
bool ChecksumHolds(std::string_view bytes)
{
    const std::size_t covered = bytes.size() - ChecksumSize;
    return XXH3_64bits(bytes.data(), covered) == Read<XXH64_hash_t>(bytes, covered);
}

bool TextFits(std::string_view blob, std::uint32_t offset)
{
    // Each subtraction follows a comparison that keeps it from wrapping. In a blob of 10 bytes,
    // offset 6 leaves 4: two for the length and at most two of text.
    if (offset > blob.size() || blob.size() - offset < LengthSize)
        return false;
    std::uint16_t length;
    std::memcpy(&length, blob.data() + offset, sizeof length);
    return blob.size() - offset - LengthSize >= length;
}

bool Consistent(const std::vector<PostcodeTable::Record>& records, std::string_view blob)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        // Ordered by yid means ordered by code too, which the lookup relies on.
        if (i > 0 && records[i - 1].yid >= record.yid)
            return false;
        // A yid is its code followed by two more digits: 60000001 belongs to code 600000.
        if (record.yid / 100 != record.code)
            return false;
        if (!std::all_of(std::begin(record.texts), std::end(record.texts),
                [&](std::uint32_t offset) { return TextFits(blob, offset); }))
            return false;
    }
    return true;
}

// equal_range compares in both directions, record with code and code with record, hence the two
// overloads.
struct ByCode {
    bool operator()(const PostcodeTable::Record& record, std::uint32_t code) const { return record.code < code; }
    bool operator()(std::uint32_t code, const PostcodeTable::Record& record) const { return code < record.code; }
};

}  // namespace

PostcodeTable PostcodeTable::Load(const std::filesystem::path& file)
{
    std::string bytes = ReadWhole(file);
    const auto broken = [&](const std::string& fault) {
        return TableError("not a valid postal-code table: " + file.string() + ": " + fault, file);
    };
    // Tested before the header check, which would report the older format as no more than a bad
    // header.
    if (std::string_view(bytes).starts_with(UncheckedMagic))
        throw broken("a table of an older format, without a checksum");
    if (bytes.size() < HeaderSize || !std::string_view(bytes).starts_with(Magic))
        throw broken("bad header");
    // Widened to 64 bits so that the size sum cannot wrap. Two records and 100 bytes of texts give
    // 12 + 88 + 100 + 8 = 208.
    const std::uint64_t count = Read<std::uint32_t>(bytes, Magic.size());
    const std::uint64_t blobSize = Read<std::uint32_t>(bytes, Magic.size() + 4);
    const std::uint64_t size = HeaderSize + count * sizeof(Record) + blobSize + ChecksumSize;
    // An exact match also bounds the count by the bytes really read, before memory for the records
    // is taken.
    if (bytes.size() != size)
        throw broken((bytes.size() < size ? "truncated, " : "wrong size, ") + std::to_string(bytes.size())
            + " bytes where its header gives " + std::to_string(size));

    std::vector<Record> records(count);
    std::memcpy(records.data(), bytes.data() + HeaderSize, count * sizeof(Record));
    const std::size_t blobStart = HeaderSize + count * sizeof(Record);
    // The view ends before the checksum, so no text can reach into it.
    if (!Consistent(records, std::string_view(bytes).substr(blobStart, blobSize)))
        throw broken("entries out of order or outside its texts");
    if (!ChecksumHolds(bytes))
        throw broken("its checksum does not match its bytes");
    return PostcodeTable(std::move(records), std::move(bytes), blobStart);
}

PostcodeTable::PostcodeTable(std::vector<Record> records, std::string bytes, std::size_t blobStart)
    : records_(std::move(records)),
      bytes_(std::move(bytes)),
      blobStart_(blobStart)
{
}

std::size_t PostcodeTable::Codes() const noexcept
{
    std::size_t codes = 0;
    // Counts each entry whose code differs from the one before: 600000, 600000, 600001 give 2.
    // This needs equal codes to be adjacent, which Consistent has checked.
    for (std::size_t i = 0; i < records_.size(); ++i)
        codes += i == 0 || records_[i - 1].code != records_[i].code ? 1 : 0;
    return codes;
}

std::string_view PostcodeTable::Text(std::uint32_t offset) const
{
    // The offset must come from a record of this table, whose texts TextFits has checked; nothing
    // is checked here.
    const char* const text = bytes_.data() + blobStart_ + offset;
    std::uint16_t length;
    std::memcpy(&length, text, sizeof length);
    return {text + LengthSize, length};
}

std::vector<PostalAddress> PostcodeTable::Find(std::uint32_t code) const
{
    const auto [first, last] = std::equal_range(records_.begin(), records_.end(), code, ByCode{});
    std::vector<PostalAddress> found;
    found.reserve(static_cast<std::size_t>(last - first));
    for (auto record = first; record != last; ++record) {
        // A record's nine texts stand in the order of PostalAddress's text fields, zipcode to
        // town_kana; changing one order without the other would mix them up.
        const auto& t = record->texts;
        found.push_back({static_cast<std::int32_t>(record->yid), Text(t[0]), Text(t[1]), Text(t[2]), Text(t[3]),
            Text(t[4]), Text(t[5]), Text(t[6]), Text(t[7]), Text(t[8])});
    }
    return found;
}

}  // namespace service
