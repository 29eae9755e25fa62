package qelt.zelvo;

/**
 * Natives of the bridge's test library only (libzelvo2210_jnitest, the
 * shipped library with these hooks added); the tests load it through the
 * property zelvo.lib.
 */
public final class ZelvoTest {
  private ZelvoTest() {}

  static {
    Zelvo.liveCallbacks(0, -2);  // loads the library
  }

  public static native void testAllocFailure(int countdown);
  public static native void testThrow(int code);
  public static native void threadHookCounts(long[] out);
  public static native long testHandleCount();
  public static native void testTrampolineAttaches(long[] out);
  public static native int testInstallForeignCallbacks(long env, long lp, long mask);
  public static native long testForeignCalls();
  public static native int testMipCallbackOnNewThread(long env);
  public static native int testDeleteNodeSlot(long env, long[] out);
  public static native long testSetNextNode(long cbdata, long next);
  public static native long benchCallbackLoop(long env, long lp, int which, int n);
}
