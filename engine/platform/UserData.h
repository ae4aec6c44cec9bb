#pragma once
// The user data folder (preference database, caches) and small file helpers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// $XDG_DATA_HOME/towerbrawl, else ~/.local/share/towerbrawl (web: a folder
// kept in IndexedDB). Created on demand; an override set with
// SetUserDataDir wins. Logs an error and still returns the path when it
// cannot be created.
std::filesystem::path UserDataDir();
// Overrides the folder (--data-dir); an empty path restores the default.
void SetUserDataDir(std::filesystem::path dir);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);
// Durable waits for the disk (file and folder synced), so the write outlives
// a power loss. Cache skips the waits: for files the game can make again and
// checks when it reads them back, where a sync would only stall the frame.
enum class WriteSync { Durable, Cache };
// Writes through a temporary file in the same folder and renames it over the
// target, so readers see either the old or the new content, never a part.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content,
                     WriteSync sync = WriteSync::Durable);
// Removes the temporaries WriteFileAtomic left for path when the process was
// killed mid-write; returns how many. Call it before the first write.
int RemoveStaleTemporaries(const std::filesystem::path& path);

// Web: starts loading the persistent folder from IndexedDB. UserDataReady()
// turns true once its files can be read. Native: always ready.
void MountUserData();
bool UserDataReady();
// Web: pushes changed files to IndexedDB. Native: nothing to do.
void FlushUserData();

}  // namespace tb
