package com.example.util;

/** Utilities whose literals use escapes the style guide prefers to spell out. */
public final class Strings {
  private Strings() {}

  public static String quote(String s) {
    return "\042" + s + "\u0022";
  }

  public static String tabbed(String s) {
    return "	" + s;
  }
}
