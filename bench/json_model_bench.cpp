// Cost of reading and writing the app's JSON through the object model,
// against plain nlohmann-json on the same text: 1,000 invoices parsed and
// written back. Reading into records should take at most half as long as
// nlohmann-json takes to read its own tree, and a round trip at most twice
// as long as nlohmann-json's.

#include "bench/TimeInTurn.h"
#include "platform/foundation/Json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using platform::foundation::parseJson;
using platform::foundation::toJson;

// Builds a business whose strings carry `number`, so each invoice's "from" and "to" differ. The
// address holds a non-ASCII character, so both writers handle UTF-8 text. "vat_registered" is true
// only for even numbers.
nlohmann::json business(int number)
{
    std::string n = std::to_string(number);
    return {
        { "id", "b7c1e2f4-" + n },
        { "name", "Acme Widgets Ltd " + n },
        { "email", "accounts" + n + "@acme.example" },
        { "phone", "+44 113 496 0" + n },
        { "company_number", "0912" + n },
        { "vat_number", "GB123456" + n },
        { "address",
            { { "line1", n + " Park Row" }, { "line2", "Caf\u00e9 Quarter" }, { "city", "Leeds" },
                { "postcode", "LS1 5HN" }, { "country", "United Kingdom" } } },
        { "bank_account", { { "sort_code", "40-47-84" }, { "account_number", "7027" + n } } },
        { "vat_registered", number % 2 == 0 },
    };
}

// Mixes integers with doubles (tax 20.0, gross 1776.5), and its description has a dash outside
// ASCII and escaped quotes. unit_price depends on the invoice: invoice 57 gives 740 + 7 = 747.
nlohmann::json lineItem(int invoice, int item)
{
    return {
        { "description", "Consulting, phase " + std::to_string(item) + " \u2014 \"discovery\"" },
        { "quantity", item + 1 },
        { "unit_price", 740 + invoice % 50 },
        { "tax", 20.0 },
        { "net_amount", 1480 },
        { "gross_amount", 1776.5 },
    };
}

// Makes 1,000 invoices, each with three line items and two businesses, dumped by nlohmann-json
// into compact text.
std::string invoicesText()
{
    nlohmann::json invoices = nlohmann::json::array();
    for (int index = 0; index < 1000; ++index) {
        char counter[8];
        // "%03d" pads to three digits, so index 7 gives "007" and the reference "INV-007". The
        // modulo keeps it to three digits, which with the terminator fit the eight-byte buffer.
        std::snprintf(counter, sizeof counter, "%03d", index % 1000);
        nlohmann::json items = nlohmann::json::array();
        for (int item = 0; item < 3; ++item)
            items.push_back(lineItem(index, item));
        invoices.push_back({
            { "id", "5f0c7a9e-1d2b-4c3a-9e8f-" + std::to_string(100000000000 + index) },
            { "description", "Website redesign and hosting for March, invoice " + std::to_string(index) },
            { "reference", std::string("INV-") + counter },
            { "reference_components", { { "prefix", "INV-" }, { "counter", counter } } },
            { "net_amount", 1480 },
            { "gross_amount", 1776 },
            { "payment_term", 30 },
            { "from", business(index) },
            { "to", business(index + 1) },
            { "line-items", items },
            { "folders", { { { "name", "todo" }, { "date", "2026-03-01T10:00:00.000+0000" } } } },
            { "sent", "2026-03-02T09:30:00.000+0000" },
            { "paid", index % 3 == 0 },
        });
    }
    return invoices.dump();
}

const std::string& text()
{
    // Built on the first call and then shared, so every benchmark reads the same text.
    static const std::string invoices = invoicesText();
    return invoices;
}

// DoNotOptimize keeps the written text alive, so the compiler cannot drop the writing step.
void nlohmannRoundTrip(const std::string& json)
{
    auto tree = nlohmann::json::parse(json);
    auto written = tree.dump();
    benchmark::DoNotOptimize(written);
}

void modelRoundTrip(const std::string& json)
{
    // The value is written back without checking the parse result.
    auto result = parseJson(json);
    auto written = toJson(result.value);
    benchmark::DoNotOptimize(written);
}

void BM_NlohmannParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text()));
    // Counts the input text's bytes, so throughput reads as bytes of JSON parsed per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void BM_ModelParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void BM_NlohmannSerialise(benchmark::State& state)
{
    // Parsed outside the loop, so only the writing is timed.
    auto tree = nlohmann::json::parse(text());
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.dump());
}

void BM_ModelSerialise(benchmark::State& state)
{
    // Read once before the loop, so the loop times the model's writing alone.
    auto value = parseJson(text()).value;
    for (auto _ : state)
        benchmark::DoNotOptimize(toJson(value));
}

void BM_NlohmannRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        nlohmannRoundTrip(text());
}

void BM_ModelRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        modelRoundTrip(text());
}

// Both round trips in turn, so that the ratio comes from one run under the
// same conditions. The goal: model_over_nlohmann <= 2.
void BM_ModelOverNlohmann(benchmark::State& state)
{
    // The two writers must produce identical text for this input, or the ratio would compare
    // different work; on a mismatch the benchmark is skipped.
    if (toJson(parseJson(text()).value) != nlohmann::json::parse(text()).dump()) {
        state.SkipWithError("the model does not write back what nlohmann-json writes");
        return;
    }
    // The model's round trip is passed second, so the counter is its time over nlohmann-json's:
    // 2.0 means twice as long.
    auto times = timeInTurn(
        state, [] { nlohmannRoundTrip(text()); }, [] { modelRoundTrip(text()); });
    state.counters["model_over_nlohmann"] = times.second / times.first;
}

// Reading alone, both readers in turn, each value released before the next
// read as an answer's records are when the next answer replaces them. The
// goal: reading_over_nlohmann <= 0.5.
void BM_ReadingOverNlohmann(benchmark::State& state)
{
    // Each parsed value is a temporary inside its lambda, so it is freed before the next read. A
    // ratio of 0.5 means the model reads in half nlohmann-json's time.
    auto times = timeInTurn(
        state, [] { benchmark::DoNotOptimize(nlohmann::json::parse(text())); },
        [] { benchmark::DoNotOptimize(parseJson(text())); });
    state.counters["reading_over_nlohmann"] = times.second / times.first;
}

}

// Milliseconds suit these benchmarks, since each iteration works through the whole text of 1,000
// invoices.
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOverNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingOverNlohmann)->Unit(benchmark::kMillisecond);
