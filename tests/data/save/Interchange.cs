// Reads and writes save files with the .NET binary formatter, to check that files interchange.
//   mono Interchange.exe read FILE          prints the record as JSON: {"class", "dirty", "record"}
//   mono Interchange.exe write FILE         writes the sample KorvexSave (the test knows its values)
//   mono Interchange.exe write-old FILE     writes the sample as a plain SaveGame
// Built with SaveClasses.cs, which holds the save's classes.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

// Our files name their classes' library "Korvex"; here they live in this program.
sealed class KorvexBinder : SerializationBinder {
    const string Ours = "Korvex, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static readonly string Here = typeof(KorvexSave).Assembly.FullName;

    public override Type BindToType(string assemblyName, string typeName) {
        if (assemblyName == Ours) assemblyName = Here;
        Type type = Type.GetType(typeName.Replace(Ours, Here) + ", " + assemblyName);
        if (type == null) throw new SerializationException("cannot bind " + typeName + " from " + assemblyName);
        return type;
    }
}

static class Interchange {
    static int Main(string[] args) {
        try {
            if (args.Length == 2 && args[0] == "read") {
                // UTF-8 whatever the locale says, so the test sees the text as written.
                var output = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
                output.Write(Read(args[1]));
                output.Flush();
                return 0;
            }
            if (args.Length == 2 && (args[0] == "write" || args[0] == "write-old")) {
                Write(args[1], args[0] == "write");
                return 0;
            }
            Console.Error.WriteLine("usage: read FILE | write FILE | write-old FILE");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }

    static string Read(string path) {
        var formatter = new BinaryFormatter();
        formatter.Binder = new KorvexBinder();
        object root;
        using (var file = File.OpenRead(path)) root = formatter.Deserialize(file);
        var save = (VelmorLib.Saving.SaveGame)root;
        var json = new StringBuilder();
        json.Append("{\"class\":").Append(Quote(root.GetType().FullName));
        json.Append(",\"dirty\":").Append(Bool(save.IsDirty));
        json.Append(",\"record\":{\"currency\":").Append(save.currency.ToString(CultureInfo.InvariantCulture));
        json.Append(",\"timePlayed\":").Append(save.timePlayed.ToString("R", CultureInfo.InvariantCulture));
        json.Append(",\"levels\":");
        if (save.levels == null) {
            json.Append("null");
        } else {
            json.Append('[');
            for (int w = 0; w < save.levels.levels.Count; ++w) {
                if (w > 0) json.Append(',');
                json.Append('[');
                var list = save.levels.levels[w].list;
                for (int l = 0; l < list.Count; ++l) {
                    if (l > 0) json.Append(',');
                    var level = list[l];
                    json.Append("{\"unlocked\":").Append(Bool(level.unlocked));
                    json.Append(",\"finished\":").Append(Bool(level.finished));
                    json.Append(",\"ranking\":[").Append(Bool(level.ranking[0])).Append(',')
                        .Append(Bool(level.ranking[1])).Append(',').Append(Bool(level.ranking[2])).Append(']');
                    json.Append(",\"customData\":").Append(Dictionary(level.customData)).Append('}');
                }
                json.Append(']');
            }
            json.Append(']');
        }
        json.Append(",\"inventory\":[");
        for (int i = 0; i < save.inventory.Count; ++i) {
            if (i > 0) json.Append(',');
            json.Append("{\"itemId\":").Append(Quote(save.inventory[i].itemId));
            json.Append(",\"amount\":").Append(save.inventory[i].amount.ToString(CultureInfo.InvariantCulture)).Append('}');
        }
        json.Append(']');
        var korvex = root as KorvexSave;
        if (korvex != null) {
            json.Append(",\"fetchedFromCloud\":").Append(Bool(korvex.fetchedFromCloud));
            json.Append(",\"userData\":").Append(Dictionary(korvex.userData));
            json.Append(",\"sessionCount\":").Append(korvex.sessionCount.ToString(CultureInfo.InvariantCulture));
        }
        json.Append("}}");
        return json.ToString();
    }

    static string Bool(bool value) { return value ? "true" : "false"; }

    static string Dictionary(Dictionary<string, string> dictionary) {
        if (dictionary == null) return "null";
        var json = new StringBuilder("{");
        bool first = true;
        foreach (var pair in dictionary) {
            if (!first) json.Append(',');
            first = false;
            json.Append(Quote(pair.Key)).Append(':').Append(Quote(pair.Value));
        }
        return json.Append('}').ToString();
    }

    static string Quote(string text) {
        if (text == null) return "null";
        var json = new StringBuilder("\"");
        foreach (char c in text) {
            if (c == '"' || c == '\\') json.Append('\\').Append(c);
            else if (c < 0x20) json.Append("\\u").Append(((int)c).ToString("x4"));
            else json.Append(c);
        }
        return json.Append('"').ToString();
    }

    static VelmorLib.Saving.SaveGame.LevelData Level(bool unlocked, bool finished, bool a, bool b, bool c) {
        var level = new VelmorLib.Saving.SaveGame.LevelData();
        level.unlocked = unlocked;
        level.finished = finished;
        level.ranking = new bool[] { a, b, c };
        return level;
    }

    // The sample record; the test builds the same one to compare.
    static void Write(string path, bool asKorvex) {
        VelmorLib.Saving.SaveGame save;
        if (asKorvex) {
            var korvex = new KorvexSave();
            korvex.fetchedFromCloud = true;
            korvex.sessionCount = 42;
            korvex.userData = new Dictionary<string, string>();
            korvex.userData["nick"] = "Zo\u00eb \ud83c\udfc1 \u30e9\u30f3";
            korvex.userData["head_skin_equipped"] = "hat_07";
            korvex.userData["empty"] = "";
            save = korvex;
        } else {
            save = new VelmorLib.Saving.SaveGame();
        }
        save.currency = -1234;
        save.timePlayed = 5025.25f;
        save.levels = new VelmorLib.Saving.ComposedLevelDataList();
        var first = new VelmorLib.Saving.ComposedLevelDataList.Wrapper();
        var won = Level(true, true, true, false, true);
        won.customData["Position"] = "2";
        won.customData["BestTime"] = "31.25";
        first.list.Add(won);
        first.list.Add(Level(true, false, false, false, false));
        save.levels.levels.Add(first);
        save.levels.levels.Add(new VelmorLib.Saving.ComposedLevelDataList.Wrapper());
        var third = new VelmorLib.Saving.ComposedLevelDataList.Wrapper();
        var bare = Level(false, false, false, true, false);
        bare.customData = null;
        third.list.Add(bare);
        save.levels.levels.Add(third);
        save.inventory = new List<VelmorLib.Saving.SaveGame.InventoryItem>();
        foreach (var entry in new[] { "boost:3", "freeze:1", "boost:2" }) {
            var item = new VelmorLib.Saving.SaveGame.InventoryItem();
            item.itemId = entry.Split(':')[0];
            item.amount = int.Parse(entry.Split(':')[1], CultureInfo.InvariantCulture);
            save.inventory.Add(item);
        }
        save.SetDirty();
        using (var file = File.Create(path)) new BinaryFormatter().Serialize(file, save);
    }
}
