#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace service {

// One entry of the table; its texts point into the table that returned it.
struct PostalAddress {
    std::int32_t yid;
    std::string_view zipcode;
    std::string_view prefecture;
    std::string_view city;
    std::string_view town;
    // Street part of a business office's address; empty for ordinary entries.
    std::string_view street;
    // Name of the business office; empty for ordinary entries.
    std::string_view office;
    std::string_view prefecture_kana;
    std::string_view city_kana;
    std::string_view town_kana;
};

// A postal-code table that cannot be read or is not a whole, consistent table; it names the file and
// what is wrong with it. No second try reads it better: the file has to be restored.
class TableError : public std::runtime_error {
public:
    TableError(const std::string& text, std::filesystem::path file) : std::runtime_error(text), file_(std::move(file))
    {
    }
    const std::filesystem::path& File() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

// The postal-code table written by data/convert-postcodes.py, read in one go and immutable
// afterwards, so any number of threads may look codes up at once.
class PostcodeTable {
public:
    // Throws TableError when the file cannot be read or is not a whole, consistent table: a bad
    // header (or the older format without a checksum), truncated or of the wrong size for its
    // header's counts, an offset outside the texts, codes out of order, or any byte changed
    // since the converter wrote it (its checksum). A table that loads is the converter's whole
    // output, whose texts are UTF-8 of characters XML allows.
    static PostcodeTable Load(const std::filesystem::path& file);

    // The entries of a code in the source's order; empty for a code the table does not hold.
    std::vector<PostalAddress> Find(std::uint32_t code) const;

    std::size_t Size() const noexcept { return records_.size(); }
    // How many distinct codes the entries have.
    std::size_t Codes() const noexcept;

    static constexpr std::size_t Texts = 9;
    struct Record {
        std::uint32_t code;
        std::uint32_t yid;
        std::uint32_t texts[Texts];
    };

private:
    PostcodeTable(std::vector<Record> records, std::string bytes, std::size_t blobStart);
    std::string_view Text(std::uint32_t offset) const;

    std::vector<Record> records_;
    // The file's bytes, whose texts start at blobStart_: kept whole rather than copied out.
    std::string bytes_;
    std::size_t blobStart_;
};

}  // namespace service
