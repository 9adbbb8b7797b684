/*
 * Seals secrets with AES-256-GCM under a random key kept in a file of its own, and derives further
 * keys from that one. ProtectSecret yields the prefix followed by the Base64 form of nonce,
 * encrypted bytes and tag; UnprotectSecret takes this apart again and hands back text without the
 * prefix unchanged. The key file is read anew at each call, and only sealing and deriving may
 * create it. g_lock covers the path and the reading or making of the file, not the encryption.
 */
#include "core/crypto/DataProtection.h"

#include "core/ProgramFolder.h"
#include "core/SafeFileWrite.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "$enc1$";
// The terminating zero is left out: 7 - 1 = 6 characters.
constexpr int kPrefixLength = sizeof(kPrefix) - 1;
constexpr int kAesKeyBytes = 32;   // AES-256
constexpr int kNonceBytes = 12; // the GCM standard nonce
constexpr int kTagBytes = 16;
constexpr char kDefaultKeyFileName[] = "datakey.bin";

std::mutex g_lock; // guards the path and the creation of the key file
QString g_keyFile;

// Key bytes wiped when they go out of scope.
class KeyBuffer
{
public:
    ~KeyBuffer() { OPENSSL_cleanse(bytes, sizeof bytes); }
    unsigned char bytes[kAesKeyBytes] = {};
};

bool ReadAll(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    // A read may deliver fewer bytes than asked for or be interrupted by a signal, hence the loop.
    // A file that ends before the key is full counts as a failure.
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // The file must hold exactly one key: anything longer is not ours.
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

enum class KeyRead { Ok, Missing, Failed };

// Only a file that does not exist is Missing; one that is too short, too long or unreadable is
// Failed. After a failure the buffer may hold part of a key, so it is used only after Ok.
KeyRead ReadKeyFile(const QByteArray& path, KeyBuffer* key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Failed;
    const bool ok = ReadAll(fd, key->bytes, kAesKeyBytes);
    ::close(fd);
    return ok ? KeyRead::Ok : KeyRead::Failed;
}

// Writes a fresh key beside the final path and links it into place, so that no reader ever sees
// a half-written key and a key made at the same time by another process wins without being
// overwritten.
KeyRead CreateKeyFile(const QByteArray& path, KeyBuffer* key)
{
    const QString file = QFile::decodeName(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    KeyBuffer fresh;
    if (RAND_bytes(fresh.bytes, kAesKeyBytes) != 1)
        return KeyRead::Failed;
    // Only the file's owner may read or write the key.
    SafeFileWrite writer(file, S_IRUSR | S_IWUSR);
    if (writer.Begin() && writer.Write(reinterpret_cast<const char*>(fresh.bytes), kAesKeyBytes)
        && writer.Commit(SafeFileWrite::Existing::Keep)) {
        std::copy(std::begin(fresh.bytes), std::end(fresh.bytes), key->bytes);
        return KeyRead::Ok;
    }
    // EEXIST means that another process put its key in place first. That key is taken and the
    // fresh one dropped, so both processes seal with the same key.
    return writer.ErrorNumber() == EEXIST ? ReadKeyFile(path, key) : KeyRead::Failed;
}

bool LoadKey(bool createWhenMissing, KeyBuffer* key)
{
    // Held from the read to the creation, so two threads that both find no file cannot each make a
    // key.
    std::lock_guard lock(g_lock);
    // Worked out here and not through DataProtectionKeyFile(), which takes g_lock itself: a
    // std::mutex must not be locked twice by one thread.
    const QString file = g_keyFile.isEmpty() ? ProgramFolder() + QLatin1String(kDefaultKeyFileName) : g_keyFile;
    const QByteArray path = QFile::encodeName(file);
    KeyRead result = ReadKeyFile(path, key);
    // A damaged key file is never replaced: that would make every stored secret unreadable.
    if (result == KeyRead::Missing && createWhenMissing)
        result = CreateKeyFile(path, key);
    return result == KeyRead::Ok;
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The pointer holds only until the array is resized or destroyed.
unsigned char* Bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

// The prefix is bound to the sealed data as associated data, so a sealed value cannot be
// passed off under another format version.
bool AddAssociatedData(EVP_CIPHER_CTX* ctx)
{
    int ignored = 0;
    // A null output marks the bytes as associated data: authenticated but not encrypted. This has
    // to come after key and nonce are set and before the contents, both when sealing and when
    // opening.
    return EVP_CipherUpdate(ctx, nullptr, &ignored, reinterpret_cast<const unsigned char*>(kPrefix), kPrefixLength) == 1;
}

} // namespace

QString DataProtectionKeyFile()
{
    std::lock_guard lock(g_lock);
    return g_keyFile.isEmpty() ? ProgramFolder() + QLatin1String(kDefaultKeyFileName) : g_keyFile;
}

// An empty path brings back the default. Secrets sealed under another file's key do not open after
// the switch.
void SetDataProtectionKeyFile(const QString& path)
{
    std::lock_guard lock(g_lock);
    g_keyFile = path;
}

// HMAC-SHA-256 of the purpose under the installation key: the same purpose gives the same bytes as
// long as the key file stays. Empty when the key cannot be had.
QByteArray DerivedInstallationKey(const QByteArray& purpose)
{
    KeyBuffer key;
    if (!LoadKey(true, &key))
        return {};
    // Made for the longest digest, 64 bytes, and cut to the 32 that SHA-256 fills.
    QByteArray derived(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.bytes, kAesKeyBytes, reinterpret_cast<const unsigned char*>(purpose.constData()),
             size_t(purpose.size()), Bytes(derived), &length)
        == nullptr)
        return {};
    derived.resize(int(length));
    return derived;
}

// A null string means failure. An empty secret is no failure and gives a sealed value too.
QString ProtectSecret(const QString& clear)
{
    KeyBuffer key;
    if (!LoadKey(true, &key))
        return QString();

    QByteArray plain = clear.toUtf8();
    // Nonce, body and tag lie one after the other, and the body is as long as the text. Five bytes
    // of text make 12 + 5 + 16 = 33 bytes, 44 characters in Base64 and 50 with the prefix.
    QByteArray sealed(kNonceBytes + plain.size() + kTagBytes, Qt::Uninitialized);
    unsigned char* nonce = Bytes(sealed);
    unsigned char* body = nonce + kNonceBytes;
    // GCM breaks down when a nonce is used twice under one key, so each call draws a new one.
    if (RAND_bytes(nonce, kNonceBytes) != 1)
        return QString();

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The order is fixed: key and nonce, associated data, text, and the tag last, as it exists
    // only after the final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
                    && AddAssociatedData(ctx.get())
                    && EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), int(plain.size())) == 1
                    && EVP_EncryptFinal_ex(ctx.get(), body + length, &finalLength) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plain.size()) == 1;
    // Comes before the test of `ok`, so the readable copy is wiped when encryption failed as well.
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (!ok)
        return QString();
    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

// A value without the prefix counts as never sealed and is returned as it is, with true. `clear`
// may be null; a sealed value is then still checked in full.
bool UnprotectSecret(const QString& stored, QString* clear)
{
    if (!stored.startsWith(QLatin1String(kPrefix))) {
        if (clear)
            *clear = stored;
        return true;
    }

    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefixLength).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Nonce and tag alone take 28 bytes, which is a sealed empty secret. Anything shorter would
    // make bodySize negative.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes)
        return false;
    QByteArray sealed = decoded.decoded;
    const int bodySize = int(sealed.size()) - kNonceBytes - kTagBytes;
    unsigned char* nonce = Bytes(sealed);
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + bodySize;

    KeyBuffer key;
    // No key is created here, as a new one could not open a value sealed earlier.
    if (!LoadKey(false, &key))
        return false;

    QByteArray plain(bodySize, Qt::Uninitialized);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The tag has to be set before the final step, which compares it. Until that step succeeds,
    // the decrypted bytes are not authenticated.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
                    && AddAssociatedData(ctx.get())
                    && EVP_DecryptUpdate(ctx.get(), Bytes(plain), &length, body, bodySize) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1
                    && EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + length, &finalLength) == 1;
    // The buffer may already hold decrypted bytes that failed the check, so they are wiped and
    // `clear` is left untouched.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return false;
    }
    if (clear)
        *clear = QString::fromUtf8(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return true;
}
