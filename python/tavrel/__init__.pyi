# SPDX-License-Identifier: MIT
# Type stubs of the package tavrel (the extension tavrel._tavrel, re-exported).

import enum
import os
from typing import Any, Generic, Iterable, Iterator, Literal, NamedTuple, NoReturn, Optional, Sequence, Tuple, TypeVar, Union, overload

__version__: str

INTERNAL: str
HIDDEN: str

Value = Union[str, float, bool, None]
_PropertyValue = Union[str, int, float, bool, None, Sequence[str], Sequence[Union[int, float]], Sequence[bool]]
_PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

_T = TypeVar("_T")

class _Attribute(Generic[_T]):
    """An attribute of a node: reads as its value or None when absent, is set to a value (never None) and
    removed by del."""
    @overload
    def __get__(self, obj: None, owner: Any) -> "_Attribute[_T]": ...
    @overload
    def __get__(self, obj: object, owner: Any) -> Optional[_T]: ...
    def __set__(self, obj: object, value: _T) -> None: ...
    def __delete__(self, obj: object) -> None: ...

class _RemovableReadOnly(Generic[_T]):
    """A read-only attribute that del removes (its set_… method appends)."""
    @overload
    def __get__(self, obj: None, owner: Any) -> "_RemovableReadOnly[_T]": ...
    @overload
    def __get__(self, obj: object, owner: Any) -> Optional[_T]: ...
    def __set__(self, obj: object, value: NoReturn) -> None: ...  # AttributeError: nothing may be assigned
    def __delete__(self, obj: object) -> None: ...

class NodeKind(enum.IntEnum):
    DESIGN = 0
    FOLDER = 1
    RESOURCE = 2
    GEOMETRY2D = 3
    GEOMETRY3D = 4
    VIEW2D = 5
    VIEW3D = 6

class PropertyKind(enum.IntEnum):
    STRING = 0
    NUMBER = 1
    BOOLEAN = 2
    NULL = 3

class MessageType(enum.IntEnum):
    INFO = 0
    WARNING = 1
    ERROR = 2

_MessageType = Union[MessageType, Literal[0, 1, 2]]

class ErrorCode(enum.IntEnum):
    NONE = 0
    CANNOT_READ = 1
    NOT_JSON = 2
    NOT_AN_OBJECT = 3
    TOO_DEEP = 4
    NO_FILE_PATH = 5
    CANNOT_WRITE = 6
    OUT_OF_MEMORY = 7
    TOO_LARGE = 8  # with a library that has a read limit (1.2.0)
    NODE_DROPPED = 9  # the same

class Reason(enum.IntEnum):
    UNKNOWN_NODE_KIND = 0
    OBJECT_VALUE = 1
    UNUSABLE_ARRAY = 2
    ELEMENT_REPLACED = 3
    MESSAGE_SKIPPED = 4
    MESSAGE_TYPE_CHANGED = 5
    MESSAGE_PART_IGNORED = 6
    NOT_A_CONTAINER = 7
    VALUE_REPLACED = 8
    VALUES_MERGED = 9
    NOT_FINITE = 10
    SKIPPED_BY_READERS = 11
    MESSAGE_NOT_WRITTEN = 12
    RESERVED_IDENTIFIER = 13
    INVALID_UTF8 = 14
    ZERO_BYTE = 15
    SAME_IDENTIFIER = 16
    EMPTY_ARRAY_KIND = 17
    CUT_AT_ZERO_BYTE = 18
    @property
    def stable_name(self) -> str: ...

class DocumentError(Exception):
    code: ErrorCode
    message: str
    line: Optional[int]
    column: Optional[int]
    offset: Optional[int]

class Message(NamedTuple):
    type: Union[MessageType, int]
    text: str
    code: str
    argument1: str
    argument2: str

class Finding(NamedTuple):
    path: str
    reason: Reason
    text: str

_Point = Tuple[float, float, float]

class Camera(NamedTuple):
    first_point: _Point = (0.0, 0.0, 0.0)
    second_point: _Point = (0.0, 0.0, 0.0)
    unit_vector: _Point = (0.0, 0.0, 1.0)
    first_scalar: float = 0.0
    second_scalar: float = 0.0
    third_scalar: float = 0.0
    integer: int = 0

class Property:
    @property
    def id(self) -> str: ...
    @property
    def section(self) -> str: ...
    @property
    def kind(self) -> PropertyKind: ...
    @property
    def values(self) -> Tuple[Value, ...]: ...
    @property
    def value(self) -> Value: ...
    def __len__(self) -> int: ...
    def add_value(self, value: Union[str, float, bool]) -> None: ...
    def set_value(self, value: Union[str, float, bool]) -> None: ...

class ChildList(Sequence["Node"]):
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> "Node": ...
    @overload
    def __getitem__(self, index: slice) -> list["Node"]: ...
    def __iter__(self) -> Iterator["Node"]: ...
    def __delitem__(self, index: Union[int, slice]) -> None: ...  # with a library that can remove (1.2.0)

class PropertyList(Sequence[Property]):
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Property: ...
    @overload
    def __getitem__(self, index: slice) -> list[Property]: ...
    @overload
    def __getitem__(self, index: str) -> Property: ...
    @overload
    def __getitem__(self, index: Tuple[str, str]) -> Property: ...
    def __contains__(self, item: object) -> bool: ...
    def __setitem__(self, key: Tuple[str, str], value: _PropertyValue) -> None: ...
    def __iter__(self) -> Iterator[Property]: ...
    def find(self, id: str, section: Optional[str] = None) -> Optional[Property]: ...
    # With a library that can remove (1.2.0), as the replacing form above:
    def __delitem__(self, index: Union[int, slice, Tuple[str, str]]) -> None: ...

class MessageList(Sequence[Message]):
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Message: ...
    @overload
    def __getitem__(self, index: slice) -> list[Message]: ...
    def __iter__(self) -> Iterator[Message]: ...
    def __delitem__(self, index: Union[int, slice]) -> None: ...  # with a library that can remove (1.2.0)

class Node:
    @property
    def kind(self) -> NodeKind: ...
    @property
    def name(self) -> str: ...
    guid: str
    @property
    def document(self) -> "Document": ...
    @property
    def children(self) -> ChildList: ...
    @property
    def properties(self) -> PropertyList: ...
    @property
    def messages(self) -> MessageList: ...
    status: _Attribute[str]
    progress: _Attribute[str]
    channel: _Attribute[str]
    order: _Attribute[int]
    @property
    def has_thumbnail(self) -> Optional[bool]: ...
    use_as_default: _Attribute[bool]
    def find(self, guid: str) -> Optional["Node"]: ...
    def add_folder(self, name: str) -> "Folder": ...
    def add_resource(self) -> "Resource": ...
    def add_geometry2d(self, name: str) -> "Geometry2d": ...
    def add_geometry3d(self, name: str) -> "Geometry3d": ...
    def add_view2d(self, name: str) -> "View2d": ...
    def add_view3d(self, name: str) -> "View3d": ...
    def set_property(self, id: str, value: _PropertyValue, section: str) -> Property: ...
    def append_property(self, id: str, value: _PropertyValue, section: str) -> Property: ...
    def add_message(self, type: _MessageType, text: str, code: str = "", argument1: str = "",
                    argument2: str = "") -> None: ...
    # With a library that can remove (1.2.0):
    def remove_child(self, index: int) -> None: ...
    def remove_property(self, index: int) -> None: ...
    def remove_message(self, index: int) -> None: ...

class Folder(Node):
    role: _Attribute[str]

class Resource(Node):
    role: _Attribute[str]
    id: _Attribute[str]
    urn: _Attribute[str]
    mime_type: _Attribute[str]
    file_size: _Attribute[int]
    file_resolution: _RemovableReadOnly[Tuple[int, int]]
    def set_bubble_urn(self, path: str) -> None: ...
    def set_file_resolution(self, width: int, height: int) -> None: ...

class Geometry2d(Node):
    units: _Attribute[str]
    intermediate_file: _Attribute[str]
    intermediate_id: _Attribute[str]
    viewable_id: _Attribute[str]
    view_to_model_transform: _RemovableReadOnly[Tuple[float, float, float, float]]
    def set_view_to_model_transform(self, a: float, b: float, c: float, d: float) -> None: ...

class Geometry3d(Node):
    units: _Attribute[str]
    intermediate_file: _Attribute[str]
    intermediate_id: _Attribute[str]
    viewable_id: _Attribute[str]
    def add_zarn_resources(self, package_file: str, folder: str) -> Resource: ...

class View2d(Node):
    view_box: _RemovableReadOnly[Tuple[float, float, float, float]]
    def set_view_box(self, a: float, b: float, c: float, d: float) -> None: ...

class View3d(Node):
    set_name: _Attribute[str]
    camera: _RemovableReadOnly[Camera]
    def set_camera(self, camera: Camera) -> None: ...

class Document(Node):
    def __init__(self, path: _PathLike, name: str = "", *, report: bool = False) -> None: ...
    @property
    def path(self) -> Optional[str]: ...
    urn: _Attribute[str]
    @property
    def findings(self) -> Optional[list[Finding]]: ...
    def save(self, path: Optional[_PathLike] = None) -> None: ...
    def copy(self) -> "Document": ...
    def __copy__(self) -> "Document": ...
    def __deepcopy__(self, memo: object) -> "Document": ...
    def to_json(self) -> str: ...
    def __enter__(self) -> "Document": ...
    def __exit__(self, type: object, value: object, traceback: object) -> bool: ...

def read(path: _PathLike, *, report: bool = False, limit: int = 0) -> Document: ...
def read_text(text: Union[str, bytes], *, report: bool = False, limit: int = 0) -> Document: ...
# With a library that answers its version (1.2.0):
def library_version() -> str: ...
def library_version_info() -> Tuple[int, int, int]: ...

# tavrel.check and tavrel.check_many (_check.py): tavrel-inspect --check as plain data.
class CheckError(NamedTuple):
    code: str
    message: str
    line: int
    column: int

class CheckFinding(NamedTuple):
    reason: str
    path: str
    text: str

class CheckResult(NamedTuple):
    path: str
    status: str
    error: Optional[CheckError]
    findings: Tuple[CheckFinding, ...]

def check(path_or_text: Union[_PathLike, bytes], strict: bool = False, *, max_size: int = ...) -> CheckResult: ...
def documents(paths: Iterable[_PathLike], glob: str = "*.json") -> Iterator[str]: ...
def check_many(paths: Iterable[_PathLike], jobs: Optional[int] = None, *, strict: bool = False,
               glob: str = "*.json") -> list[CheckResult]: ...
def summarize(results: Iterable[CheckResult]) -> dict[str, Any]: ...
