// The program upload through the facade. A program is a set of program files, each a byte
// image that names itself (byte 0 its kind, bytes 1-4 its name, its last four bytes the tail).
// The upload writes only the files that differ from what the controller holds: a device file
// equals a program file when name, kind and tail agree.
//
// SendProgram: (161,8) opens the upload, the device's file list is compared with the program,
// the device's other files can be deleted with one (161,1), the space the files to write need
// (each rounded up to whole blocks of 4,096 bytes) is compared with the free space of (161,18),
// the differing files go out in (161,2)/(161,3) records, and (161,9) closes the upload. The
// caller's stop flag is looked at between the steps and before every file; when it is 1 the
// upload ends at once with 0 and sends no (161,9).
//
// Its diagnostic lines go to the standard output; they name files and progress only.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzLog.h"
#include "KzResult.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

using Kz6FuncFileSupport::CheckControllerType;

namespace {

constexpr size_t NameLength = 4;
constexpr int MinHeaderLength = 9;  // kind, name, and a tail of four bytes after them
// A file the upload can write at all: its kind and name (bytes 0-4); the begin record also
// carries its last four bytes.
constexpr int32_t MinProgramFile = 5;
constexpr uint64_t SpaceBlock = 4096;
constexpr uint32_t WriteFilesChunk = 768;
constexpr uint8_t WriteFlag = 1;
constexpr int StopValue = 1;

std::string NameText(const std::array<uint8_t, 4>& name)
{
    return std::string(name.begin(), name.end());
}

// Kind byte 0 and name bytes 1-4 of a program file of at least MinProgramFile bytes.
Kz6Command::FileName NameOfFile(const uint8_t* data)
{
    Kz6Command::FileName name{};
    std::copy_n(data + 1, NameLength, name.begin());
    return name;
}

bool ValidFiles(const Kz6Func::ProgramFiles& files)
{
    return std::all_of(files.begin(), files.end(), [](const Kz6Func::ProgramFile& file) {
        return file.first != nullptr && file.second >= MinProgramFile;
    });
}

}  // namespace

bool Kz6Func::ParseFileHeader(const uint8_t* data, int length, uint8_t* kind,
                              std::array<uint8_t, 4>* name, uint32_t* tail)
{
    if (data == nullptr || length < MinHeaderLength)
        return false;
    const auto size = static_cast<size_t>(length);
    if (kind != nullptr)
        *kind = data[0];
    if (name != nullptr)
        std::copy_n(data + 1, NameLength, name->begin());
    if (tail != nullptr) {
        uint32_t value = 0;
        for (size_t i = 4; i-- > 0;)
            value = (value << 8) | data[size - 4 + i];
        *tail = value;
    }
    return true;
}

bool Kz6Func::GetFileInfo(Kz6Command& command, std::vector<std::string>* differ,
                          std::vector<std::string>* match, const ProgramFiles& files)
{
    if (differ == nullptr || match == nullptr)
        return false;
    differ->clear();
    match->clear();
    KZ6_FILELIST list;
    list.listKind = 0;
    if (command.ReadFileList(&list) != KzResult::Ok) {
        Kz6Command::FreeFileList(&list);
        return false;
    }
    for (const KZ6_FILEENTRY& entry : list.entries) {
        bool found = false;
        for (const ProgramFile& file : files) {
            uint8_t kind = 0;
            std::array<uint8_t, 4> name{};
            uint32_t tail = 0;
            if (!ParseFileHeader(file.first, file.second, &kind, &name, &tail)) {
                std::fputs("Goto Next, At GetFileInfo!!! \r\n", stdout);
                continue;
            }
            if (name == entry.name && kind == entry.kind && tail == entry.tail) {
                found = true;
                break;
            }
        }
        (found ? match : differ)->push_back(NameText(entry.name));
    }
    Kz6Command::FreeFileList(&list);
    return true;
}

bool Kz6Func::IsFileInList(const uint8_t* data, int length, const std::vector<std::string>& names)
{
    std::array<uint8_t, 4> name{};
    if (!ParseFileHeader(data, length, nullptr, &name, nullptr))
        return false;
    const std::string text = NameText(name);
    return std::find(names.begin(), names.end(), text) != names.end();
}

std::unique_ptr<uint8_t[]> Kz6Func::NamesToArray(std::vector<std::string> names)
{
    if (names.empty())
        return nullptr;
    std::unique_ptr<uint8_t[]> array(new uint8_t[names.size() * NameLength]());
    for (size_t i = 0; i < names.size(); ++i)
        std::copy_n(names[i].begin(), std::min(names[i].size(), NameLength),
                    array.get() + i * NameLength);
    return array;
}

int Kz6Func::SendProgram(ProgramFiles files, uint32_t chunkSize, bool deleteOthers)
{
    const auto stopped = [this] {
        return stopFlag != nullptr && stopFlag->load() == StopValue;
    };
    if (stopped())
        return KzResult::Ok;
    // Files the upload could not write are refused before the device is asked anything.
    if (!ValidFiles(files) || chunkSize == 0)
        return KzResult::LocalFailure;

    Kz6Command command(peer, timeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    const int checked = CheckControllerType(command, controllerType);
    if (checked != KzResult::Ok)
        return checked;

    if (stopped())
        return KzResult::Ok;
    int result = command.BeginProgram();
    if (result != KzResult::Ok)
        return result;

    if (stopped())
        return KzResult::Ok;
    std::vector<std::string> differ;
    std::vector<std::string> match;
    // A list that cannot be read leaves both lists empty: nothing is deleted and every file
    // is written.
    GetFileInfo(command, &differ, &match, files);

    if (deleteOthers) {
        if (stopped())
            return KzResult::Ok;
        if (!differ.empty()) {
            if (differ.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
                return KzResult::LocalFailure;
            const std::unique_ptr<uint8_t[]> names = NamesToArray(differ);
            result = command.DeleteFiles(static_cast<int16_t>(differ.size()), names.get());
            if (result != KzResult::Ok)
                return result;
        }
    }

    totalBytes = 0;
    uint64_t need = 0;
    for (const ProgramFile& file : files) {
        if (stopped())
            return KzResult::Ok;
        const auto length = static_cast<uint64_t>(file.second);
        totalBytes += length;
        // Whole blocks of 4,096 bytes, counted in integers (exact for every length).
        if (!IsFileInList(file.first, file.second, match))
            need += (length + SpaceBlock - 1) / SpaceBlock * SpaceBlock;
    }
    Kz6FuncFileSupport::StartProgress(*this, command, totalBytes);
    Log("Program size:" + std::to_string(totalBytes));

    uint32_t value1 = 0;
    uint32_t freeSpace = 0;
    // A failed free-space read does not stop the upload; its code stands until a write
    // replaces it.
    result = command.ReadFreeSpace(&value1, &freeSpace);
    if (result == KzResult::Ok && need > freeSpace)
        return KzResult::NotEnoughSpace;

    uint64_t skipped = 0;
    for (const ProgramFile& file : files) {
        if (stopped())
            return KzResult::Ok;
        if (IsFileInList(file.first, file.second, match)) {
            if (percent != nullptr && totalBytes > 0) {
                skipped += static_cast<uint64_t>(file.second);
                const auto done = static_cast<float>(static_cast<double>(skipped) * 100.0 /
                                                     static_cast<double>(totalBytes));
                percent->store(done, std::memory_order_relaxed);
                const float lastSpeed =
                    speed != nullptr ? speed->load(std::memory_order_relaxed) : 0.0f;
                std::printf("Program file unchanged, progress %.1f%%, speed %.3f MB/s\n",
                            static_cast<double>(done), static_cast<double>(lastSpeed));
            }
            continue;
        }
        result = command.WriteProgramFile(NameOfFile(file.first), file.first[0],
                                          static_cast<uint32_t>(file.second), WriteFlag,
                                          file.first, chunkSize);
        if (result != KzResult::Ok)
            break;
    }

    if (stopped())
        return KzResult::Ok;
    if (result == KzResult::Ok)
        result = command.EndProgram();
    // The progress ends at 100 only for an upload that completed.
    if (percent != nullptr && result == KzResult::Ok)
        percent->store(100.0f, std::memory_order_relaxed);
    return result;
}

int Kz6Func::WriteFiles(const ProgramFiles& files)
{
    if (!ValidFiles(files))
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    totalBytes = 0;
    for (const ProgramFile& file : files)
        totalBytes += static_cast<uint64_t>(file.second);
    Kz6FuncFileSupport::StartProgress(*this, command, totalBytes);
    for (const ProgramFile& file : files) {
        const int result = command.WriteFileConf(NameOfFile(file.first), file.first[0],
                                                 static_cast<uint32_t>(file.second), WriteFlag,
                                                 file.first, WriteFilesChunk, 0);
        if (result != KzResult::Ok)
            return result;
    }
    return KzResult::Ok;
}

int Kz6Func::ReadFreeSpace(uint32_t* value1, uint32_t* freeSpace)
{
    Kz6Command command(peer, timeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.ReadFreeSpace(value1, freeSpace);
}

int Kz6Func::DeleteProgramFiles(int number)
{
    // At least three digits (leading zeros), of which the first three are used.
    std::array<char, 16> digits{};
    std::snprintf(digits.data(), digits.size(), "%03d", number);
    const std::string suffix = std::string(digits.data()).substr(0, 3);
    const std::unique_ptr<uint8_t[]> names = NamesToArray({"D" + suffix, "P" + suffix});

    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.DeleteFiles(2, names.get());
}
