// The list of manage places in their groups; a narrow pane shows it as an icon rail.
import { MANAGE_PLACES, PLACE_GROUPS } from './places';
import { useStudioText } from './texts';
import { groupLabel, placeAbout, placeLabel } from './placeTexts';

export interface ManageNavProps {
  active: string | null;
  onSelect: (place: string) => void;
  omit?: string[];
  fill?: boolean;
  divider?: boolean;
  rail?: boolean;
}

export function ManageNav({ active, onSelect, omit = [], fill = false, divider = true, rail = false }: ManageNavProps) {
  const tx = useStudioText();
  return (
    <nav
      aria-label={tx('manage.nav', 'Manage')}
      data-testid="manage-nav"
      className={`flex shrink-0 flex-col gap-3 overflow-y-auto p-2 ${fill ? 'w-full' : rail ? 'w-14' : 'w-[232px]'} ${divider ? 'border-r border-neutral-200' : ''}`}
    >
      {PLACE_GROUPS.map((group) => {
        const places = MANAGE_PLACES.filter((p) => p.group === group && !omit.includes(p.id));
        if (places.length === 0) return null;
        return (
          <div key={group} className="flex flex-col gap-1">
            {rail ? null : <p className="px-2 text-xs uppercase text-neutral-500">{groupLabel(tx, group)}</p>}
            {places.map((place) => (
              <button
                key={place.id}
                type="button"
                aria-current={active === place.id ? 'page' : undefined}
                title={rail ? placeLabel(tx, place.id) : placeAbout(tx, place.id)}
                className={`rounded px-2 py-1 text-left text-sm ${active === place.id ? 'bg-neutral-200 font-medium' : 'hover:bg-neutral-100'}`}
                onClick={() => onSelect(place.id)}
                data-place={place.id}
              >
                {rail ? placeLabel(tx, place.id).slice(0, 2) : placeLabel(tx, place.id)}
              </button>
            ))}
          </div>
        );
      })}
    </nav>
  );
}
