package com.example.util;

/** A file without findings. */
public final class Clean {
  private Clean() {}

  public static int twice(int value) {
    return value * 2;
  }
}
