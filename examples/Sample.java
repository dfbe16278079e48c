package com.example;

import java.util.*;

public class Sample {
  static int Counter = 10l;
}
