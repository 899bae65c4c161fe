#pragma once

#include <QString>

#include <array>
#include <stdexcept>

namespace core {

// The program's version record, as carried in its program file.
struct TEXEVersionData {
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks, OriginalFileName,
        ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild;
    // the fixed file version: major, minor, release, build
    std::array<int, 4> FixedFileVersion{0, 0, 0, 0};
};

class VersionInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the version record of a program file; throws VersionInfoError naming the file when
// it has none.
TEXEVersionData GetEXEVersionData(const QString& fileName);

// Parses the text of a version record ("Name<TAB>Value" lines after a header line).
bool ParseVersionRecord(const std::string& text, TEXEVersionData& out);

// Whether a new file can be made in folder: a file without a name is made and dropped (or, where
// the file system cannot make one, a file of a name of this copy's own). Nothing that another
// copy does at the same time, or left behind, changes the answer.
bool IsFolderWritable(const QString& folder);

// The data folder, ending in '/': the program's folder when given, writable and no other
// user's to write to (owned by this user, no write bit for the group or others); otherwise
// userHome/CompanyName/ProductName/, created with every missing folder on the way, each for the
// user alone (0700), and made so if it is this user's but others may write to it. Readies the
// folder: the in-place saves that a copy which ended during them left unfinished are put back,
// and the temporary files of copies that are gone are removed.
QString ChooseAppDataPath(const QString& programFolder, const QString& userHome, const QString& companyName,
                          const QString& productName);

// A whole number grouped in thousands with the user's separator (1234 -> "1,234").
QString FormatLineCount(qint64 count);

// "http://HOST/help/PRODUCT/" with the product name lower-cased (A-Z only), blanks as '-'.
QString OnlineHelpAddress(const QString& serviceHost, const QString& productName);

} // namespace core
