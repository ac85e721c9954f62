/*
 * Appends to, replaces, prints and deletes one text file, opening it by path anew for each
 * operation. The constructor fixes the path; Write creates the folder through CreateDir when an
 * open fails, and directoryCreationTried limits that to one attempt until a Remove succeeds. A
 * failed open is reported on the error stream, not to the caller.
 */
#include "LogsManager.h"

#include "MiscUtils.h"
#include "Platform/PlatformFolders.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

namespace
{
// Paths are UTF-8 text; this reaches folder names outside ASCII everywhere.
std::filesystem::path ToPath(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}
} // namespace

LogsManager::LogsManager(std::string fileName, const std::string& subFolderName)
    : fileName(std::move(fileName)), directoryCreationTried(false)
{
    directoryPath = MiscUtils::GetLocalAppDataPath() + MiscUtils::programFolder + subFolderName;
    // The parameter hides the member and has been moved from, so this-> is required. The leading
    // separator lets GetFilePath join folder and name by plain concatenation.
    this->fileName = std::string(1, Platform::kPathSeparator) + this->fileName;
    std::cout << "LogsManager(): Target file location is: " << directoryPath << this->fileName
              << std::endl;
}

void LogsManager::CreateDir()
{
    try
    {
        // False is also the normal result for folders that exist already, so the error line below
        // does not by itself mean failure.
        if (std::filesystem::create_directories(ToPath(directoryPath)))
        {
            std::cout << "LogsManager(CreateDir): The directory \"" << directoryPath
                      << "\" is created." << std::endl;
        }
        else
        {
            std::cerr << "LogsManager(CreateDir): The directory \"" << directoryPath
                      << "\" already exists or cannot be created." << std::endl;
        }
    }
    catch (const std::exception& exception)
    {
        std::cerr << "LogsManager(): Exception during directory creation: " << exception.what()
                  << std::endl;
    }
}

void LogsManager::Write(const std::string& text, bool append)
{
    const std::string filePath = GetFilePath();
    std::ofstream logFile(ToPath(filePath), append ? std::ios::app : std::ios::trunc);
    if (logFile.is_open())
    {
        logFile << text;
        logFile.close();
        return;
    }

    std::cerr << "LogsManager(Write): Cannot open the logs file \"" << filePath << "\"."
              << std::endl;
    if (directoryCreationTried)
    {
        std::cerr << "LogsManager(Write): Cannot create the directory and the logs file at \""
                  << filePath << "\"." << std::endl;
        return;
    }
    // Set before the recursive call, so a second failed open ends in the branch above instead of
    // recursing without end.
    directoryCreationTried = true;
    CreateDir();
    Write(text, append);
}

std::string LogsManager::Read()
{
    const std::string filePath = GetFilePath();
    std::ifstream logFile(ToPath(filePath));
    if (!logFile.is_open())
    {
        std::cerr << "LogsManager(Read): Cannot open the logs file \"" << filePath << "\"."
                  << std::endl;
    }
    std::string extractedLines;
    // Lines a and b without a closing line break return b: reading b already hit the end, and the
    // next getline leaves the string alone. With a closing break, the extra attempt clears the
    // string before it fails.
    while (std::getline(logFile, extractedLines))
    {
        std::cout << "LogsManager(Read): Line:  \"" << extractedLines
                  << "\" read from the logs file." << std::endl;
    }
    logFile.close();
    return extractedLines;
}

void LogsManager::Remove()
{
    const std::string filePath = GetFilePath();
    // A file that does not exist gives false; other errors throw from this overload.
    if (std::filesystem::remove(ToPath(filePath)))
    {
        std::cout << "LogsManager(Remove): The logs file \"" << filePath << "\" is removed."
                  << std::endl;
        directoryCreationTried = false;
    }
    else
    {
        std::cerr << "LogsManager(Remove): Cannot remove the logs file \"" << filePath << "\"."
                  << std::endl;
    }
}
