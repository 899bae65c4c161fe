#pragma once

#include <QString>

#include <vector>

namespace core {

// An INI store held in memory: section and key names match without regard to case, values
// exactly. Read as UTF-8 (a byte-order mark is skipped), written back whole as UTF-8 with a
// byte-order mark, atomically: a failed write never leaves a truncated file.
class IniFile {
public:
    // Opens fileName; a missing file gives an empty store. A file that cannot be read or is
    // not valid UTF-8 is deleted and replaced by an empty store.
    explicit IniFile(QString fileName);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Writes the whole store to the file; throws std::runtime_error naming the file on failure.
    void UpdateFile() const;
    const QString& FileName() const { return FFileName; }

private:
    struct Entry {
        QString key, value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    bool Load();
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;

    QString FFileName;
    std::vector<Section> FSections;
};

} // namespace core
