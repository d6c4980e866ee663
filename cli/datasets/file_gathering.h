#pragma once
// The files a run works on, gathered from folders (-r) and from lists
// (--files-from). Whatever cannot be read on the way is kept as a problem
// to report, with the exit status it calls for; the rest goes on.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tintora::cli {

struct TGatherProblem {
    std::string Path;
    std::string Message;
    int Status = 0;
};

struct TGatheredFiles {
    std::vector<std::string> Files;
    // For each file, how many of its leading bytes name the -r folder it was
    // found under, the slash after it included; 0 for a file named by
    // itself or in a list. What follows is its place in the tree.
    std::vector<std::size_t> FolderPrefixes;
    void Add(std::string path, std::size_t folderPrefix = 0) {
        Files.push_back(std::move(path));
        FolderPrefixes.push_back(folderPrefix);
    }
    std::vector<TGatherProblem> Problems;
    // The one entry that stands for standard input: "-" given as a FILE.
    // A "-" from a list names a file called "-", as every name there does.
    std::optional<std::size_t> StandardInputAt;
    bool IsStandardInput(std::size_t i) const { return StandardInputAt == i; }
};

// Whether a file's first bytes (up to kPictureProbeBytes) make it one to take.
using TContentTest = std::function<bool(const unsigned char* bytes, std::size_t size)>;

// Every regular file under folder whose content passes the test, appended in
// byte-wise order of the whole path, so that two walks of one tree agree.
// Symbolic links to files are followed (a folder of links to the pictures
// of a dataset is a dataset), links to folders are not (a walk cannot
// loop); a file reached under several paths is taken once, under the first.
// Other kinds of file are passed over without a word. Folders and files
// that cannot be read, and links that lead nowhere, are problems.
void WalkFolder(const std::string& folder, const TContentTest& isWanted, TGatheredFiles& into);

// The names whose content passes the test, appended in the order given;
// names that cannot be read are problems, as in a walk.
void KeepWanted(const std::vector<std::string>& names, const TContentTest& isWanted,
                TGatheredFiles& into);

// The names of a list: one a line, or separated by NUL bytes (as find
// -print0 writes them) when nulSeparated. Empty names are passed over; a
// name is otherwise kept byte for byte, blanks and all.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated);

// The whole of a list file, or of standard input for "-". Raises
// EInOutError naming the list when it cannot be read.
std::string ReadFileList(const std::string& list);

}  // namespace tintora::cli
