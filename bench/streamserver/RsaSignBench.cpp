// One 2048-bit challenge signature by the server's own RSA code beside OpenSSL's RSA sign of the
// same block with the same key; prints the ratio of the two times.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "streamserver/rsakey.h"

namespace {

// Fixed inputs, so that only the key changes from one run of the program to the next.
const unsigned char kChallenge[16] = {0x5a, 0x11, 0x92, 0x03, 0xc4, 0x75, 0x26, 0xe7,
                                      0x88, 0x39, 0xfa, 0x0b, 0x6c, 0x1d, 0xde, 0x4f};
const unsigned char kAddress[4] = {192, 168, 1, 20};
const unsigned char kHardware[6] = {0x48, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5};

// Both pointers hold the same private key in each library's own form. Nothing here frees them;
// main does so after the benchmarks.
struct Keys {
    EVP_PKEY* openssl = nullptr;
    rsakey* ours = nullptr;
    std::string challenge;            // base64, as a sender sends it
    std::vector<unsigned char> data;  // what both sign: challenge, address, hardware address, zeros
};

// Benchmark functions receive only their State, so they reach the key and the inputs through this
// one shared object. makeKeys must have filled it first.
Keys& keys() {
    static Keys k;
    return k;
}

bool makeKeys() {
    Keys& k = keys();
    k.openssl = EVP_RSA_gen(2048);
    if (!k.openssl) return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // Writes the key unencrypted in the traditional PEM form, which is how it passes from OpenSSL
    // to the server's code.
    if (!PEM_write_bio_PrivateKey_traditional(bio.get(), k.openssl, nullptr, nullptr, 0, nullptr,
                                              nullptr)) {
        return false;
    }
    char* pem = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &pem);
    // The BIO's memory has no terminating zero; the std::string copy supplies the one that c_str()
    // needs.
    k.ours = rsakey_new_from_pem(std::string(pem, size_t(length)).c_str());
    if (!k.ours) return false;

    // 16 bytes become 24 base64 characters and a terminating zero, 25 in all.
    unsigned char base64[32];
    EVP_EncodeBlock(base64, kChallenge, sizeof kChallenge);
    k.challenge = reinterpret_cast<char*>(base64);
    k.data.assign(kChallenge, kChallenge + sizeof kChallenge);
    k.data.insert(k.data.end(), kAddress, kAddress + sizeof kAddress);
    k.data.insert(k.data.end(), kHardware, kHardware + sizeof kHardware);
    // 16 + 4 + 6 gives 26 bytes, so six zeros fill the block up to 32.
    k.data.resize(32, 0);
    return true;
}

// Builds a new context on each call, so that setup is part of OpenSSL's measured time. A failed
// signature comes back empty.
std::vector<unsigned char> opensslSign() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(keys().openssl, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_sign_init(ctx.get());
    // No digest is set, so the 32 bytes are padded and signed as they are, without hashing.
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    // A 2048-bit key gives a signature of 2048 / 8 = 256 bytes.
    std::vector<unsigned char> signature(256);
    size_t length = signature.size();
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &length, keys().data.data(),
                      keys().data.size()) != 1) {
        return {};
    }
    signature.resize(length);
    return signature;
}

void KavoraSign(benchmark::State& state) {
    char out[512];
    for (auto _ : state) {
        // This call takes the challenge as base64 and writes its signature as base64 text, so
        // those conversions are timed here but not in OpensslSign.
        const int r = rsakey_sign(keys().ours, out, sizeof out, keys().challenge.c_str(), kAddress,
                                  4, kHardware, 6);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(KavoraSign)->Unit(benchmark::kMillisecond);

void OpensslSign(benchmark::State& state) {
    for (auto _ : state) {
        auto signature = opensslSign();
        benchmark::DoNotOptimize(signature);
    }
}
BENCHMARK(OpensslSign)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregates such as mean and median. With repetitions, the last one's time
            // stays. The time is in the benchmark's own unit, milliseconds for both.
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// Both must give the same signature before their times mean anything.
bool sameSignature() {
    char out[512] = {};
    if (rsakey_sign(keys().ours, out, sizeof out, keys().challenge.c_str(), kAddress, 4, kHardware,
                    6) != 0) {
        return false;
    }
    const std::vector<unsigned char> theirs = opensslSign();
    // 256 bytes need 4 * 86 = 344 characters, plus one for the terminating zero.
    std::vector<unsigned char> base64(4 * ((theirs.size() + 2) / 3) + 1);
    EVP_EncodeBlock(base64.data(), theirs.data(), int(theirs.size()));
    std::string expected(reinterpret_cast<char*>(base64.data()));
    // The server's code writes no base64 padding, so the two trailing '=' go, leaving 342
    // characters to compare.
    expected.erase(expected.find_last_not_of('=') + 1);
    return expected == out;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!makeKeys()) {
        std::fprintf(stderr, "could not make the key\n");
        return 1;
    }
    if (!sameSignature()) {
        std::fprintf(stderr, "the two signatures differ\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry, and the lookup then yields 0; the check below
    // skips the ratio instead of dividing by it.
    const double ours = reporter.seconds["KavoraSign"];
    const double theirs = reporter.seconds["OpensslSign"];
    if (ours > 0 && theirs > 0) {
        std::printf("2048-bit signature: ours %.3f ms, OpenSSL %.3f ms, ratio %.2f\n", ours, theirs,
                    ours / theirs);
    }
    rsakey_free(keys().ours);
    EVP_PKEY_free(keys().openssl);
    benchmark::Shutdown();
    return 0;
}
