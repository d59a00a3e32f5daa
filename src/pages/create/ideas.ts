// Idea pills: the server's concepts and the built-in example ideas, shuffled with a
// seeded generator and interleaved, concept first.

export interface Concept {
  id: number | string;
  prompt: string;
  src: string;
  still_url?: string | null;
}

export interface IdeaPill {
  id: string;
  label: string;
  prompt: string;
  image: string | null;
  styleImageSrc: string | null;
  kind: 'concept' | 'example';
}

export interface ExampleIdea {
  label: string;
  prompt: string;
}

export const EXAMPLE_IDEAS: readonly ExampleIdea[] = [
  {
    label: 'Stealth deckbuilder',
    prompt:
      'A stealth deckbuilder where every card is a move through a guarded manor. Draw a hand each turn to sneak, distract, or hide, and the alarm level rises when a guard spots you.',
  },
  {
    label: 'Cartoon FPS',
    prompt:
      'A first-person shooter with bright cartoon visuals. Bounce between jump pads, swap goofy weapons and capture the flag in small arenas.',
  },
  {
    label: 'Dark fantasy ARPG',
    prompt: 'An isometric dark fantasy action RPG. Dodge-roll through cursed crypts, loot gear with random affixes and level a skill tree.',
  },
  {
    label: 'Cozy farming',
    prompt:
      'A top-down cozy farming game. Plant crops that grow across the seasons, befriend villagers with gifts and sell your harvest at the weekly market.',
  },
  {
    label: 'Neon racer',
    prompt: 'A third-person arcade racer on neon highways. Drift to fill a boost meter, dodge traffic and beat rival racers to the finish.',
  },
  {
    label: 'Space colony',
    prompt:
      'A top-down space colony builder. Place habitat modules, balance oxygen and power, and keep colonists alive through meteor storms.',
  },
  {
    label: 'Ninja platformer',
    prompt: 'A side-scrolling ninja platformer. Wall-jump, throw shurikens and dash through traps to reach the end of each rooftop level.',
  },
  {
    label: 'Zombie survival',
    prompt: 'A top-down zombie survival game. Scavenge by day, barricade your base by night and craft weapons from scrap.',
  },
  {
    label: 'Puzzle dungeon',
    prompt:
      'A grid-based puzzle dungeon seen from above. Push blocks, flip switches and time your moves around patrolling monsters to reach the exit.',
  },
  {
    label: 'Medieval kingdom sim',
    prompt:
      "A medieval kingdom simulation from a bird's-eye view. Build farms and walls, set taxes, keep your people happy and defend against raids.",
  },
  {
    label: 'Underwater explorer',
    prompt:
      'A side-view underwater exploration game. Pilot a small submarine, manage oxygen, scan strange creatures and upgrade your hull to dive deeper.',
  },
  {
    label: 'Roguelike deckbuilder',
    prompt:
      'A roguelike deckbuilder seen from the side. Fight through branching floors, add cards after each battle and pick relics that change the rules.',
  },
  {
    label: 'Tower defense',
    prompt: 'A top-down tower defense game. Place and upgrade towers along a winding path, mix damage types and survive twenty waves.',
  },
  {
    label: 'Detective mystery',
    prompt:
      'A point-and-click detective mystery. Inspect crime scenes, interview suspects and connect clues on a board to name the culprit.',
  },
  {
    label: 'Sky pirates',
    prompt:
      'A third-person airship game. Sail between floating islands, board rival ships in broadside battles and upgrade your crew and cannons.',
  },
  {
    label: 'Desert survival',
    prompt: 'A first-person desert survival game. Find water, shelter from sandstorms and craft tools from what the dunes uncover.',
  },
  {
    label: 'Rhythm brawler',
    prompt: 'A side-scrolling rhythm brawler. Punch, kick and block on the beat of the music to chain combos against waves of rivals.',
  },
  {
    label: 'Train tycoon',
    prompt: 'A top-down train tycoon game. Lay track between towns, schedule routes, carry cargo and grow your rail empire.',
  },
  {
    label: 'Haunted mansion',
    prompt:
      'A first-person haunted mansion exploration game. Search rooms with a flashlight, solve small puzzles and hide when the ghost comes near.',
  },
  {
    label: 'Mech arena',
    prompt:
      'A third-person mech arena shooter. Build your mech from parts, manage heat and boost, and battle rivals in destructible arenas.',
  },
  {
    label: 'Island adventure',
    prompt:
      'A third-person island adventure. Explore a tropical island, glide between cliffs, find hidden shrines and unlock new abilities.',
  },
  {
    label: 'Retro civilization',
    prompt:
      'A turn-based civilization game with retro pixel art. Found cities, research technologies, trade with neighbours and expand across a hex map.',
  },
  {
    label: 'Parkour courier',
    prompt: 'A first-person parkour courier game. Run, slide and wall-run across rooftops to deliver packages before the timer ends.',
  },
  {
    label: 'Monster tamer',
    prompt:
      'A top-down monster taming RPG. Catch creatures in tall grass, train them in turn-based battles and evolve them into new forms.',
  },
  {
    label: 'Bullet hell',
    prompt:
      'A vertical-scrolling bullet hell shooter. Weave through dense patterns, collect power-ups and face a giant boss at the end of each stage.',
  },
  {
    label: 'Restaurant rush',
    prompt:
      'A top-down restaurant management game. Take orders, cook dishes against the clock, serve tables and upgrade your kitchen between days.',
  },
  {
    label: 'Viking raid',
    prompt:
      'A third-person Viking action game. Sail your longship to coastal villages, fight with axe and shield, and bring loot home to grow your hall.',
  },
  {
    label: 'Physics sandbox',
    prompt: 'A side-view physics sandbox. Build contraptions from planks, wheels and motors, then test them on wild obstacle courses.',
  },
  {
    label: 'Wizard duel',
    prompt:
      'A third-person wizard duel game. Combine elemental spells, shield at the right moment and outwit a rival mage in a magic arena.',
  },
  {
    label: 'Post-apocalyptic survival',
    prompt:
      'An open-world post-apocalyptic survival game seen in third person. Scavenge ruins, craft gear, trade with settlers and avoid radiation zones.',
  },
];

const LABEL_MAX = 32;

/** A concept's short label: its prompt's first clause when short, else whole words up to 32 characters. */
export function conceptLabel(prompt: string): string {
  const text = prompt.trim();
  const head = text.split(/[:.\n\r]/, 1)[0].trim();
  if (head.length > 0 && head.length <= LABEL_MAX) return head;
  let out = '';
  for (const word of head.split(/\s+/)) {
    const next = out ? `${out} ${word}` : word;
    if (next.length > LABEL_MAX) break;
    out = next;
  }
  return out || head.slice(0, LABEL_MAX);
}

/** Fisher-Yates from the last index down with a small linear congruential generator. */
export function seededShuffle<T>(items: readonly T[], seed: number): T[] {
  const out = [...items];
  let s = (seed * 9301 + 49297) % 233280;
  if (s === 0) s = 1;
  for (let i = out.length - 1; i > 0; i--) {
    s = (s * 9301 + 49297) % 233280;
    const j = Math.floor((s / 233280) * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

export function conceptPill(c: Concept): IdeaPill {
  return {
    id: `concept:${c.id}`,
    label: conceptLabel(c.prompt),
    prompt: c.prompt,
    image: c.still_url || c.src,
    styleImageSrc: c.still_url || c.src || null,
    kind: 'concept',
  };
}

export interface PillOptions {
  lookStyle?: RegExp;
  leaveOut?: RegExp;
  examples?: readonly ExampleIdea[];
}

export const PILLS_PER_KIND = 4;

export function buildPills(concepts: readonly Concept[], seed: number, options: PillOptions = {}): IdeaPill[] {
  const usable = concepts.filter(
    (c) =>
      typeof c.src === 'string' &&
      c.src !== '' &&
      (!options.lookStyle || options.lookStyle.test(conceptLabel(c.prompt))) &&
      (!options.leaveOut || !(options.leaveOut.test(c.src) || options.leaveOut.test(c.prompt))),
  );
  const picked = seededShuffle(usable, seed).slice(0, PILLS_PER_KIND).map(conceptPill);
  const examples = seededShuffle(options.examples ?? EXAMPLE_IDEAS, seed + 7)
    .slice(0, PILLS_PER_KIND)
    .map<IdeaPill>((e) => ({
      id: `example:${e.label}`,
      label: e.label,
      prompt: e.prompt,
      image: null,
      styleImageSrc: null,
      kind: 'example',
    }));
  const out: IdeaPill[] = [];
  for (let i = 0; i < Math.max(picked.length, examples.length); i++) {
    if (picked[i]) out.push(picked[i]);
    if (examples[i]) out.push(examples[i]);
  }
  return out;
}

/** Story banner rotation: this visit's index when valid, else the one after the last shown. */
export function storyIndex(visit: string | null, last: string | null, count: number): number {
  const v = visit === null ? NaN : Number(visit);
  if (Number.isInteger(v) && v >= 0 && v < count) return v;
  const l = last === null ? NaN : Number(last);
  return Number.isInteger(l) && l >= 0 ? (l + 1) % count : 0;
}
