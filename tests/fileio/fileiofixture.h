// Fixture of the file tests: an open environment, one problem, and the
// text printed on the error and warning channels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zelvo.h"
#include "support/failalloc.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvio.h"

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_NE(env, nullptr);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    message_addfuncdest(env, env_warning_channel(env), &warnings, capture);
    lp = ZLVcreateprob(handle, &status, "before");
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    message_delfuncdest(env, env_warning_channel(env), &warnings, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  // Runs a reader on the text once per allocation, each run failing a
  // later one; returns the number of runs (see failalloc_sweep).
  using Reader = int (*)(ZLVENV *, const char *, ZLVFILE *, ReaderOutput *);
  int64_t reader_sweep(Reader read, const char *name, const std::string &t) {
    Allocator *plain = env->allocator;
    return zelvo_test::failalloc_sweep([&](Allocator *a) {
      ZLVFILE *s = nullptr;
      zlvio_open_stream(plain, env, nullptr, t.data(), nullptr, nullptr, nullptr, "rb", nullptr,
                        t.size(), nullptr, "ISO-8859-1", ZLVIO_COMPRESS_DETECT, &s);
      ReaderOutput o;
      rwutil_init_output(env, &o);
      env->allocator = a;
      const int r = read(env, name, s, &o);
      readmat_free_output(env, &o);
      env->allocator = plain;
      zlvio_close_stream(plain, 0, &s);
      return r;
    });
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string errors, warnings;
};
