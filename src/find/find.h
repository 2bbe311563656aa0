// Finding the host and looking at it: VUDIDU.EXE here or along PATH, its
// colour table by signature, the check that it is still the file whose table
// was found, and the file handle and whole reads and writes that every room
// of the store above uses. What the store keeps for the run is in
// find/store.h, which this includes.
#pragma once

#include <cstdint>

#include "dos/dos_files.h"
#include "find/store.h"

// Closes its handle, with the services that gave it, when it goes out of
// scope, so that no way out of an operation leaks a descriptor.
class host_file {
  public:
    host_file(dos_files& services, int handle) : files_(services), handle_(handle) {}
    ~host_file() { close(); }
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;

    // Closes the handle held and takes `handle` instead.
    void reset(int handle) {
        close();
        handle_ = handle;
    }
    bool ok() const { return handle_ >= 0; }
    int get() const { return handle_; }
    // The services the handle belongs to.
    dos_files& files() const { return files_; }
    // 0 when the handle was closed cleanly (or was never open).
    int close() {
        if (handle_ < 0) return 0;
        int result = files_.close(handle_);
        handle_ = -1;
        return result;
    }

  private:
    dos_files& files_;
    int handle_;
};

// Reads until `count` bytes are in or the file ends; the bytes read, -1 on error.
long read_full(dos_files& files, int handle, void* buffer, long count);
// Writes all `count` bytes unless the platform refuses; the bytes written, -1 on error.
long write_full(dos_files& files, int handle, const void* buffer, long count);
// Reads `count` bytes at `offset`: true when all of them were there.
bool read_at(dos_files& files, int handle, int64_t offset, void* buffer, long count);

// Makes the host's directory current (here, or along PATH) and fills the entry.
host_result find_vudidu(host_store& store);
// The cached table, or the signature search of the host in the current directory.
table_lookup find_offset(host_store& store);

// The file open at `handle` is still the one the table was found in, of the
// same size, and the signature still matches at the table's offset.
bool same_host(dos_files& files, const host_table& table, int handle);
// The colour table of the file open at `handle`, `file_size` bytes long, found
// by its signature as the host's is: its lead record's offset, or why there is
// none (a failed seek or read names `name` in its cause).
table_lookup table_in_file(dos_files& files, store_log& log, int handle, int64_t file_size,
                           const char* name);

// The line told when the host found cannot be opened.
inline constexpr const char* cannot_open_host_line = "Cannot open VUDIDU.EXE.\n";

// The name the host is opened by: the spelling find_vudidu found, so that
// the file opened is the file found.
const char* host_name(const host_table& table);
