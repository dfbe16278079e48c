package a.b.c;

public final class Nested {
  private static final int LIMIT = 10;

  public static <T, item> void Generic(T Value) {
    {
      int P = 1, Q = 2;
      {
        int R = 3, S = 4;
        long T2 = 5l;
      }
    }
    switch (LIMIT) {
      case 1 -> {
        int U = 1, V = 2;
      }
      default -> {
      }
    }
    try {
      new Object() {
        int Anon;
        void Inner(int Arg) {
          int W = 1, Z = 2;
        }
      };
    } catch (Exception ex) {
    } finally {
    }
  }

  static class inner_class {
    static final Object[] NONE = {};
    static final double pi_value = 3.14;
    void finalize() {}
    public void finalize(int x) {}
  }

  sealed interface shape permits Circle {}
  static final class Circle implements shape {}
}
