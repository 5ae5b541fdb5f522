// The standard .NET binary formatter on our save files: loads each file and saves the record it
// read, many times, and prints the median time of one load and of one save per file.
//   mono SaveFormatter.exe ROUNDS FILE...
// Prints one line per file: "<file> <load microseconds> <save microseconds> <bytes saved>
// <levels> <inventory stacks>", the last two from the record read, to show it was read whole.
// Built with the save's classes (tests/data/save/SaveClasses.cs) as the library "Korvex"
// 1.0.0.0, the one the save stream names, so the formatter finds them without a binder.
using System;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;

[assembly: AssemblyVersion("1.0.0.0")]

public static class SaveFormatter {
    // Enough calls per timing that the clock's grain does not show.
    const int CallsPerTiming = 200;

    static double MedianMicroseconds(Action call, int rounds) {
        for (int i = 0; i < CallsPerTiming; ++i) call();  // the JIT and the caches settle first
        var each = new double[rounds];
        var clock = new Stopwatch();
        for (int r = 0; r < rounds; ++r) {
            clock.Restart();
            for (int i = 0; i < CallsPerTiming; ++i) call();
            clock.Stop();
            each[r] = clock.Elapsed.TotalMilliseconds * 1000.0 / CallsPerTiming;
        }
        Array.Sort(each);
        return each[rounds / 2];
    }

    public static int Main(string[] args) {
        if (args.Length < 2) {
            Console.Error.WriteLine("SaveFormatter: usage: SaveFormatter.exe ROUNDS FILE...");
            return 2;
        }
        int rounds = int.Parse(args[0]);
        var formatter = new BinaryFormatter();
        for (int f = 1; f < args.Length; ++f) {
            byte[] bytes = File.ReadAllBytes(args[f]);
            object record;
            try {
                record = formatter.Deserialize(new MemoryStream(bytes));
            } catch (Exception e) {
                Console.Error.WriteLine("SaveFormatter: " + args[f] + ": " + e.Message.Replace('\n', ' '));
                return 2;
            }
            long saved = 0;
            double load = MedianMicroseconds(() => formatter.Deserialize(new MemoryStream(bytes)), rounds);
            double save = MedianMicroseconds(() => {
                var output = new MemoryStream(bytes.Length);
                formatter.Serialize(output, record);
                saved = output.Length;
            }, rounds);
            var game = (VelmorLib.Saving.SaveGame)record;
            int levels = 0;
            if (game.levels != null && game.levels.levels != null)
                foreach (var world in game.levels.levels) levels += world.list == null ? 0 : world.list.Count;
            Console.WriteLine("{0} {1:F2} {2:F2} {3} {4} {5}", Path.GetFileName(args[f]), load, save, saved, levels,
                              game.inventory == null ? 0 : game.inventory.Count);
        }
        return 0;
    }
}
