// Waiting for a WinRT operation through a completion handler of our own,
// on an operation that completes on another thread, or never.

#include "common/win/async_wait.h"
#include "common/win/capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvelle::win {
namespace {

// A fake operation on the stack. Its reference counts are constants, so the handler holding it
// never frees it.
class Operation final : public IAccessStatusOperation {
 public:
  HRESULT put_result = S_OK;
  bool completes = true;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
  // When registration fails it returns put_result and keeps no handler, so nothing can ever
  // complete.
  HRESULT STDMETHODCALLTYPE put_Completed(IAccessStatusCompletedHandler* handler) override {
    if (FAILED(put_result)) return put_result;
    held = ComPtr<IAccessStatusCompletedHandler>::share(handler);
    if (completes)
      finisher = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The handler is invoked on the finisher thread 50 ms later, never on the thread that
        // registered it.
        held->Invoke(this, AsyncStatus::Completed);
      });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Completed(IAccessStatusCompletedHandler**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetResults(AppCapabilityAccessStatus*) override { return E_NOTIMPL; }

  ~Operation() {
    // Joined in the body, so the thread finishes before held is destroyed.
    if (finisher.joinable()) finisher.join();
  }
  ComPtr<IAccessStatusCompletedHandler> held;
  std::thread finisher;
};

bool wait(IAccessStatusOperation* operation, DWORD timeout_ms) {
  // Fixes the template arguments so each test case reads as a plain call.
  return wait_for_completion<IAccessStatusOperation, IAccessStatusCompletedHandler>(operation,
                                                                                   timeout_ms);
}

TEST(AsyncWait, WaitsForCompletionOnAnotherThreadWithinItsLimit) {
  Operation done;
  EXPECT_TRUE(wait(&done, 30'000));
  ComPtr<IAgileObject> agile;
  // The handler must answer a query for IAgileObject, because the completion arrives on another
  // thread.
  EXPECT_EQ(done.held.as(agile), S_OK) << "the platform may call it from any thread";

  Operation never;
  never.completes = false;
  // The operation never completes, so the wait returns false after 50 ms.
  EXPECT_FALSE(wait(&never, 50));

  Operation refused;
  refused.put_result = E_FAIL;
  // A refused registration makes the wait report failure.
  EXPECT_FALSE(wait(&refused, 30'000));
}

}  // namespace
}  // namespace orvelle::win
