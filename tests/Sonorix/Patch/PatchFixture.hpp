#pragma once

// One interpreter with a DSP context at 44100 Hz, its messages (log and stack) gathered in
// one temporary file so a test reads them in the order they were written.

#include "Sonorix/Patch/Patcher.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace patchtest {

class Interpreter {
  public:
    Interpreter()
    {
        pd_ = std::make_unique<patcher_data>();
        patcher_register(pd_.get());
        patcher_init(pd_.get());
        sp_create(&sp_);
        pd_->sp = sp_;
        messages_ = std::tmpfile();
        pd_->log = messages_;
        pd_->patch.stack.messages = messages_;
    }
    ~Interpreter()
    {
        if (!cleaned_)
            patcher_clean(pd_.get());
        sp_destroy(&sp_);
        std::fclose(messages_);
    }
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    patcher_data *pd() { return pd_.get(); }
    patch_stack &stack() { return pd_->patch.stack; }
    int parse(const std::string &text) { return patcher_parse_string(pd_.get(), text); }
    void init() { patcher_compute(pd_.get(), PATCH_INIT); }
    void compute() { patcher_compute(pd_.get(), PATCH_COMPUTE); }
    void clean()
    {
        patcher_clean(pd_.get());
        cleaned_ = true;
    }
    void clearStack() { patch_stack_init(&pd_->patch.stack); }

    /// The numbers on the stack, bottom first (a string reads as NaN).
    std::vector<float> numbers() const
    {
        std::vector<float> out;
        for (int32_t i = 0; i < pd_->patch.stack.pos; i++) {
            const auto &e = pd_->patch.stack.stack[i];
            out.push_back(e.type == 0 ? e.fval : std::numeric_limits<float>::quiet_NaN());
        }
        return out;
    }
    float top() const { return pd_->patch.stack.pos ? pd_->patch.stack.stack[pd_->patch.stack.pos - 1].fval : -12345.0f; }

    /// Everything written since the last call.
    std::string messages()
    {
        std::fflush(messages_);
        const long end = std::ftell(messages_);
        std::string text(static_cast<std::size_t>(end - read_), '\0');
        std::fseek(messages_, read_, SEEK_SET);
        const auto n = std::fread(text.data(), 1, text.size(), messages_);
        text.resize(n);
        std::fseek(messages_, end, SEEK_SET);
        read_ = end;
        return text;
    }

    /// The installed program written back.
    std::string code()
    {
        char *buffer = nullptr;
        std::size_t size = 0;
        std::FILE *out = open_memstream(&buffer, &size);
        patcher_write_code(pd_.get(), out);
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

  private:
    std::unique_ptr<patcher_data> pd_;
    sp_data *sp_ = nullptr;
    std::FILE *messages_ = nullptr;
    long read_ = 0;
    bool cleaned_ = false;
};

} // namespace patchtest
