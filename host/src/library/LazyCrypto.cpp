// The few OpenSSL digest functions the host uses (SHA-256 of library files),
// bound to libcrypto when a file is first hashed rather than when the program
// starts: libcrypto is large, and loading it delayed the window. The calls
// keep OpenSSL's own declarations and meaning; when libcrypto cannot be
// loaded, each one fails the way OpenSSL reports a failure (null or 0), and
// the hashing asks digestSetupError() which error that is.
#include "host/src/library/LazyCrypto.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "base/Logging.h"

namespace {

#define BN_TEXT_OF(x) #x
#define BN_TEXT(x) BN_TEXT_OF(x)

struct Crypto {
    EVP_MD_CTX* (*ctxNew)() = nullptr;
    void (*ctxFree)(EVP_MD_CTX*) = nullptr;
    int (*digestInit)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
    int (*digestUpdate)(EVP_MD_CTX*, const void*, size_t) = nullptr;
    int (*digestFinal)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;
    const EVP_MD* (*sha256)() = nullptr;
    EVP_MD* (*mdFetch)(OSSL_LIB_CTX*, const char*, const char*) = nullptr;
    void (*mdFree)(EVP_MD*) = nullptr;

    bool complete() const
    {
        return ctxNew && ctxFree && digestInit && digestUpdate && digestFinal && sha256 && mdFetch && mdFree;
    }
};

template <typename F>
void bind(void* library, F& target, const char* name)
{
    target = reinterpret_cast<F>(dlsym(library, name));
}

// Loaded once, on whichever thread hashes first; kept for the whole run.
const Crypto& crypto()
{
    static const Crypto loaded = [] {
        Crypto c;
        void* library = dlopen("libcrypto.so." BN_TEXT(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(bn::lcHost, "No file can be hashed: %s", dlerror());
            return c;
        }
        bind(library, c.ctxNew, "EVP_MD_CTX_new");
        bind(library, c.ctxFree, "EVP_MD_CTX_free");
        bind(library, c.digestInit, "EVP_DigestInit_ex");
        bind(library, c.digestUpdate, "EVP_DigestUpdate");
        bind(library, c.digestFinal, "EVP_DigestFinal_ex");
        bind(library, c.sha256, "EVP_sha256");
        bind(library, c.mdFetch, "EVP_MD_fetch");
        bind(library, c.mdFree, "EVP_MD_free");
        if (!c.complete())
            qCWarning(bn::lcHost, "No file can be hashed: libcrypto lacks a digest function");
        return c;
    }();
    return loaded;
}

}  // namespace

namespace bnhost::library {

LibraryError digestSetupError()
{
    return crypto().complete() ? LibraryError::unreadable : LibraryError::hashingUnavailable;
}

}  // namespace bnhost::library

extern "C" {

EVP_MD_CTX* EVP_MD_CTX_new() { return crypto().ctxNew ? crypto().ctxNew() : nullptr; }

void EVP_MD_CTX_free(EVP_MD_CTX* context)
{
    if (context && crypto().ctxFree)
        crypto().ctxFree(context);
}

int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine)
{
    return crypto().digestInit ? crypto().digestInit(context, type, engine) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t count)
{
    return crypto().digestUpdate ? crypto().digestUpdate(context, data, count) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size)
{
    return crypto().digestFinal ? crypto().digestFinal(context, digest, size) : 0;
}

const EVP_MD* EVP_sha256() { return crypto().sha256 ? crypto().sha256() : nullptr; }

EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX* context, const char* algorithm, const char* properties)
{
    return crypto().mdFetch ? crypto().mdFetch(context, algorithm, properties) : nullptr;
}

void EVP_MD_free(EVP_MD* md)
{
    if (md && crypto().mdFree)
        crypto().mdFree(md);
}

}  // extern "C"
