#pragma once

#include <string>

// One plain-text log file below the program's application-data folder. No file
// is held open between calls, so several writers may append to one file.
class LogsManager
{
public:
    LogsManager(std::string fileName, const std::string& subFolderName);

    void CreateDir();
    void Write(const std::string& text, bool append);
    // Every line replaces the one before: a file ending in a line break reads
    // back as an empty string.
    std::string Read();
    void Remove();

    const std::string& GetFileName() const { return fileName; }
    const std::string& GetDirectoryPath() const { return directoryPath; }
    std::string GetFilePath() const { return directoryPath + fileName; }

private:
    std::string fileName;
    std::string directoryPath;
    bool directoryCreationTried;
};
