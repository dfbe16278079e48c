package com.example.shop;

import java.util.List;
import java.util.ArrayList;
import static java.util.Objects.requireNonNull;
import java.util.*;

/** A shopping cart with a few style problems for `vorel check` to find. */
public class Cart {
  static final int maxItems = 100;
  static int Total_count;
  private final List<String> items = new ArrayList<>();

  public void add(String Item) {
    requireNonNull(Item);
    int a = 1, b = 2;
    long limit = 10l;
    try {
      items.add(Item + "\t" + a + b + limit);
    } catch (IllegalStateException e) {
    }
  }

  protected void finalize() {
    items.clear();
  }
}
