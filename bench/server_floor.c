// Floors for the server benchmark (bench/server.sh), measured with the same
// tree-sitter runtime and Java grammar as the server:
//   server_floor parse FILE RUNS   median microseconds of one from-scratch parse
//   server_floor hold FILE...      parses every file, keeps every text and its
//                                  tree alive, prints the peak RSS in KiB
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <tree_sitter/api.h>

#include "java_grammar.h"

static char* read_all(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    perror(path);
    exit(1);
  }
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* text = malloc((size_t)*size + 1);
  if (fread(text, 1, (size_t)*size, f) != (size_t)*size) {
    perror(path);
    exit(1);
  }
  fclose(f);
  return text;
}

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static long peak_rss_kib(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  if (f) fclose(f);
  return kib;
}

int main(int argc, char** argv) {
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, tree_sitter_java_norvik());
  if (argc == 4 && strcmp(argv[1], "parse") == 0) {
    long size;
    char* text = read_all(argv[2], &size);
    int runs = atoi(argv[3]);
    double* times = calloc((size_t)runs, sizeof(double));
    for (int i = 0; i < runs; i++) {
      double start = now_us();
      TSTree* tree = ts_parser_parse_string(parser, NULL, text, (uint32_t)size);
      times[i] = now_us() - start;
      ts_tree_delete(tree);
    }
    qsort(times, (size_t)runs, sizeof(double), by_value);
    printf("%.1f\n", times[runs / 2]);
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "hold") == 0) {
    for (int i = 2; i < argc; i++) {
      long size;
      char* text = read_all(argv[i], &size);  // kept, like the server's document
      TSTree* tree = ts_parser_parse_string(parser, NULL, text, (uint32_t)size);
      if (!tree) return 1;  // kept alive on purpose
    }
    printf("%ld\n", peak_rss_kib());
    return 0;
  }
  fprintf(stderr, "usage: server_floor parse FILE RUNS | hold FILE...\n");
  return 2;
}
