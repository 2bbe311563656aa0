// Entries removed and renamed, and what that does to the handles open on them.
#include <cerrno>

#include "dos_image/image_files.h"

void image_files::drop_handles_to(const drive& d, uint64_t where) {
    // The clusters went back to free space: reading or writing through a
    // handle still open would reach another file's data.
    for (auto& h : handles_)
        if (h && h->file->on == &d && h->file->file.entry.where == where) h->file->gone = true;
}

int image_files::unlink(const char* name) {
    if (refused(dos_service::unlink)) return -1;
    if (access_ == image_access::read_only) return refuse_change();
    place at;
    if (!place_of(name, at)) return -1;
    fat_volume& fat = *at.on->fat;
    fat_entry found;
    if (fat_result r = fat.find(at.path, found); !r.ok()) return failed(r);
    if (fat_result r = fat.remove(found.path); !r.ok()) return failed(r);
    drop_handles_to(*at.on, found.where);
    dos_call call{dos_service::unlink};
    call.path = shown(*at.on, found.path);
    observed(call);
    return 0;
}

int image_files::rename(const char* from, const char* to) {
    if (refused(dos_service::rename)) return -1;
    if (access_ == image_access::read_only) return refuse_change();
    place source_at, target_at;
    if (!place_of(from, source_at) || !place_of(to, target_at)) return -1;
    if (source_at.on != target_at.on)
        return failed(EXDEV, shown(*source_at.on, source_at.path) +
                                 " can only be renamed on its own drive");
    drive& d = *source_at.on;
    fat_volume& fat = *d.fat;
    fat_entry source, replaced;
    if (fat_result r = fat.find(source_at.path, source); !r.ok()) return failed(r);
    const bool replacing =
        fat.find(target_at.path, replaced).ok() && replaced.where != source.where;
    if (fat_result r = fat.rename(source.path, target_at.path); !r.ok()) return failed(r);
    // The file now has the target's name, in its own entry or in the one it
    // replaced: its handles follow it there.
    fat_entry moved;
    if (fat_result r = fat.find(target_at.path, moved); !r.ok()) return failed(r);
    if (replacing) drop_handles_to(d, replaced.where);
    for (auto& h : handles_)
        if (h && h->file->on == &d && !h->file->gone && h->file->file.entry.where == source.where)
            h->file->file.entry = moved;
    dos_call call{dos_service::rename};
    call.path = shown(d, source.path);
    call.to = shown(d, moved.path);
    observed(call);
    return 0;
}
