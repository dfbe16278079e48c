package com.Example.my_app;

import static java.util.Map.entry;
import static java.util.Collections.emptyList;
// between static imports
import static java.util.Arrays.asList;
import java.util.List;
import java.util.*;
import java.io.File;
/* a block comment */
import java.io.Closeable;
import static java.lang.Math.max;
import
    java.net.URI;

public class Imports {
  static final long serialVersionUID = 1l;
  static final int max_size = 10, OtherSize = 3;
  static final String greeting = "hello";
  static final Object nothing = null;
  static final int[] empty_table = {  };
  static int Counter;
  final int Limit = 2;
  int Plain;
  Map<String, List<URI>> Complex;

  void Run(int Count, String... Names) {
    int A = 1, B = 2, c = 3;
    final int D = 4;
    for (String Name : Names) {
      long Total = 10L + 20l;
      try (Closeable Res = open()) {
        System.out.println(Name + Total);
      } catch (IllegalStateException ignored) {
      } catch (Exception Problem) {
        // nothing
      } catch (RuntimeException e) {
      }
    }
    Runnable r = () -> {
      int X = 1, Y = 2;
      class local_type<t> {
        int Z;
      }
    };
  }

  protected void finalize() {}

  enum colour { red, GREEN, Blue }

  record point(int X, int y) {}

  @interface marker {
    int Value();
  }

  interface shape<item> {
    void Draw();
  }
}

class WrongName {}
