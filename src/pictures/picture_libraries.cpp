/*
 * Fills tables of libpng and zlib functions, either by opening the shared libraries at run time or
 * by taking the addresses of linked functions. In the first case a short-lived library object
 * looks up each symbol and collects the first error in the caller's `why`. A table may be used
 * only when its loader returned true, as a failed load leaves null entries.
 */
#include "pictures/picture_libraries.h"

#ifdef DOVARIZ_LOAD_PICTURE_LIBRARIES
#include <dlfcn.h>
#endif

namespace {

#ifdef DOVARIZ_LOAD_PICTURE_LIBRARIES

// The shared-object names the headers were made for.
constexpr const char* png_library = "libpng16.so.16";
// The table's pointer types come from png.h, so the header has to belong to the library opened by
// name, or the calls would not match it.
static_assert(PNG_LIBPNG_VER_DLLNUM == 16 && PNG_LIBPNG_VER_SONUM == 16,
              "png.h is that of libpng16.so.16");
constexpr const char* zlib_library = "libz.so.1";

// An open library, closed again on the way out: opened to stay (RTLD_NODELETE),
// its functions outlive the handle, and opening it again finds it loaded.
class library {
  public:
    library(const char* name, std::string& why) : name_(name), why_(why) {
        // RTLD_NOW resolves the library's undefined functions here, so a broken installation fails
        // at loading and not in the middle of a picture.
        handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle_) fail();
    }
    ~library() {
        if (handle_) dlclose(handle_);
    }
    library(const library&) = delete;
    library& operator=(const library&) = delete;

    // An open handle is not enough: a missing function leaves the handle open but puts a message
    // in `why_`. That is why the loaders clear `why` before they make this object.
    bool ok() const { return handle_ != nullptr && why_.empty(); }
    // The function `symbol` as a pointer of the type `slot` has; one that is
    // missing fails the whole library.
    template <typename function> void take(function& slot, const char* symbol) {
        // Cleared first, so that a failed lookup leaves null and not an old pointer.
        slot = nullptr;
        if (!handle_) return;
        void* found = dlsym(handle_, symbol);
        if (!found) {
            fail();
            return;
        }
        slot = reinterpret_cast<function>(found);
    }

  private:
    // Only the first failure is kept, so a later missing symbol does not hide the original cause.
    // dlerror() may return null, hence the fallback to an empty string.
    void fail() {
        const char* error = dlerror();
        if (why_.empty()) why_ = std::string(name_) + " cannot be loaded: " + (error ? error : "");
    }

    const char* name_;
    std::string& why_;
    void* handle_ = nullptr;
};

#endif

} // namespace

bool load_png_calls(png_calls& calls, std::string& why) {
    why.clear();
#ifdef DOVARIZ_LOAD_PICTURE_LIBRARIES
    library png(png_library, why);
    png.take(calls.create_write_struct, "png_create_write_struct");
    png.take(calls.create_info_struct, "png_create_info_struct");
    png.take(calls.destroy_write_struct, "png_destroy_write_struct");
    png.take(calls.set_longjmp_fn, "png_set_longjmp_fn");
    png.take(calls.init_io, "png_init_io");
    png.take(calls.set_IHDR, "png_set_IHDR");
    png.take(calls.set_PLTE, "png_set_PLTE");
    png.take(calls.set_filter, "png_set_filter");
    png.take(calls.set_compression_level, "png_set_compression_level");
    png.take(calls.set_rows, "png_set_rows");
    png.take(calls.write_png, "png_write_png");
    return png.ok();
#else
    // The order must follow the fields of png_calls, since the list fills them by position.
    calls = {&png_create_write_struct,
             &png_create_info_struct,
             &png_destroy_write_struct,
             &png_set_longjmp_fn,
             &png_init_io,
             &png_set_IHDR,
             &png_set_PLTE,
             &png_set_filter,
             &png_set_compression_level,
             &png_set_rows,
             &png_write_png};
    return true;
#endif
}

bool load_zlib_calls(zlib_calls& calls, std::string& why) {
    why.clear();
#ifdef DOVARIZ_LOAD_PICTURE_LIBRARIES
    library zlib(zlib_library, why);
    // inflateInit2() is a macro in zlib.h; the function the library exports has the trailing
    // underscore.
    zlib.take(calls.inflate_init2, "inflateInit2_");
    zlib.take(calls.inflate_step, "inflate");
    zlib.take(calls.inflate_end, "inflateEnd");
    return zlib.ok();
#else
    calls = {&inflateInit2_, &inflate, &inflateEnd};
    return true;
#endif
}
